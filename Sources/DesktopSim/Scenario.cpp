/*
 * Turns scenario text into a Scenario and applies one to a DesktopModel. Reading and parsing hand
 * failures back as expected values: decoding throws nlohmann exceptions, which parseScenario turns
 * into a DesktopError. loadScenario adds the folder that relative picture paths start from, so it
 * has to be set before the entries are applied. Applying then runs in a fixed order: apps,
 * displays, pictures, permissions, launches.
 */
#include "DesktopSim/Scenario.h"

#include <nlohmann/json.hpp>

#include "DesktopSim/BrowserModel.h"
#include "DesktopSim/DisplayPicture.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/System/RegularFile.h"

namespace tarnhollow::desktopsim {

// Only "bundleID" is required: at() throws without it. The two flags take their defaults only when
// the key is absent; an explicit null throws instead.
void from_json(const nlohmann::json& j, ScenarioRunning& value) {
    value = ScenarioRunning{};
    value.bundleID = j.at("bundleID").get<std::string>();
    value.activates = j.value("activates", true);
    value.hidden = j.value("hidden", false);
    if (auto it = j.find("arguments"); it != j.end()) {
        value.arguments = it->get<std::vector<std::string>>();
    }
    // An absent key and an empty list differ: [] still fills the optional, so launch gets a list
    // with no windows in it rather than no list.
    if (auto it = j.find("windows"); it != j.end()) {
        value.windows = it->get<std::vector<desktop::NewWindow>>();
    }
    // Kept as raw JSON; its shape is not looked at until applyScenarioEntries hands it to seed.
    if (auto it = j.find("browser"); it != j.end()) {
        value.browser = *it;
    }
}

namespace {

// The pictures the display entries name.
std::vector<ScenarioPicture> scenarioPictures(const nlohmann::json& displays) {
    // A second pass over the same JSON, since pictures are kept apart from the displays and tied
    // to them by id. A picture that isn't a string throws.
    std::vector<ScenarioPicture> pictures;
    if (!displays.is_array()) return pictures;
    for (const auto& entry : displays) {
        if (!entry.is_object()) continue;
        if (auto picture = entry.find("picture"); picture != entry.end()) {
            pictures.push_back({platform::foundation::json::wholeNumberAt<desktop::DisplayID>(entry, "id"),
                                picture->get<std::string>()});
        }
    }
    return pictures;
}

}  // namespace

void from_json(const nlohmann::json& j, Scenario& value) {
    value = Scenario{};
    if (!j.is_object()) {
        throw nlohmann::json::type_error::create(302, "a scenario is a JSON object", &j);
    }
    if (auto it = j.find("installed"); it != j.end()) {
        value.installed = it->get<std::vector<desktop::InstalledApp>>();
    }
    if (auto it = j.find("running"); it != j.end()) {
        value.running = it->get<std::vector<ScenarioRunning>>();
    }
    if (auto it = j.find("displays"); it != j.end()) {
        value.displays = it->get<std::vector<desktop::Display>>();
        // Must be refused here: once decoded, an empty list looks the same as no "displays" key,
        // and applying would quietly keep the model's own displays.
        if (value.displays.empty()) {
            throw nlohmann::json::other_error::create(501, "a desktop needs at least one display", &j);
        }
        value.pictures = scenarioPictures(*it);
    }
    if (auto it = j.find("permissions"); it != j.end()) {
        value.permissions = *it;
    }
}

std::expected<Scenario, desktop::DesktopError> parseScenario(const std::string& text) {
    try {
        auto document = platform::foundation::json::parse(text);
        if (!document) {
            return std::unexpected(desktop::DesktopError{"bad scenario: " + document.error().message});
        }
        // get() reaches the from_json overloads above, so a wrong type or a missing key anywhere
        // in the document arrives in the catch below.
        return document->get<Scenario>();
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(desktop::DesktopError{std::string("bad scenario: ") + error.what()});
    }
}

std::expected<std::string, std::string> readScenarioFile(const std::filesystem::path& path) {
    using Kind = platform::system::RegularFileFailure::Kind;
    auto bytes = platform::system::readRegularFile({.file = path, .maximumBytes = maximumScenarioBytes});
    if (bytes) return std::string(bytes->begin(), bytes->end());
    // With no default case, the compiler can warn when a new failure kind isn't placed here. The
    // last four share the general wording at the end.
    switch (bytes.error().kind) {
        case Kind::notRegular: return std::unexpected(bytes.error().reason);
        case Kind::tooLarge: return std::unexpected(bytes.error().reason + ", the most a scenario may be");
        case Kind::missing:
        case Kind::otherOwner:
        case Kind::refused:
        case Kind::unreadable: break;
    }
    return std::unexpected("can't be read");
}

std::expected<Scenario, desktop::DesktopError> loadScenario(const std::filesystem::path& path) {
    auto text = readScenarioFile(path);
    if (!text) return std::unexpected(desktop::DesktopError{"scenario " + path.string() + ": " + text.error()});
    auto scenario = parseScenario(*text);
    // Made absolute first because a bare "demo.json" has an empty parent path; this way it yields
    // the current folder at the time of loading.
    if (scenario) scenario->folder = std::filesystem::absolute(path).parent_path();
    return scenario;
}

std::expected<void, ScenarioApplyFailure> applyScenarioEntries(DesktopModel& model, const Scenario& scenario) {
    // Installing comes first, so the launches below find their apps.
    for (const auto& app : scenario.installed) {
        model.install(app);
    }
    if (!scenario.displays.empty() && !model.setDisplays(scenario.displays)) {
        return std::unexpected(ScenarioApplyFailure{
            "/displays", {"bad scenario: display ids must be unique and not 0, bounds not empty"}});
    }
    for (const auto& picture : scenario.pictures) {
        const auto at = std::ranges::find(scenario.displays, picture.display, &desktop::Display::id);
        // The failure pointer needs the entry's position, not its id: with displays 5 and 7, a
        // picture for 7 gives "/displays/1".
        const std::string pointer =
            "/displays/" + std::to_string(at == scenario.displays.end() ? 0 : at - scenario.displays.begin());
        auto file = DisplayPicture::check(picture.file, scenario.folder);
        if (!file) return std::unexpected(ScenarioApplyFailure{pointer, {"bad scenario: " + file.error()}});
        model.setDisplayPicture(picture.display, std::move(*file));
    }
    if (scenario.permissions) {
        if (auto error = model.browsers().configure(*scenario.permissions)) {
            return std::unexpected(ScenarioApplyFailure{"/permissions", {*error}});
        }
    }
    for (std::size_t i = 0; i < scenario.running.size(); ++i) {
        const auto& entry = scenario.running[i];
        const std::string pointer = "/running/" + std::to_string(i);
        desktop::OpenOptions options{entry.activates, entry.arguments};
        auto launched = model.launch(entry.bundleID, options, entry.windows);
        if (!launched) {
            return std::unexpected(ScenarioApplyFailure{pointer, launched.error()});
        }
        if (entry.browser) {
            std::optional<std::string> error;
            // seed reports faults by returned text, but JSON of the wrong shape can throw out of
            // it; both end up in the same error.
            try {
                error = model.browsers().seed(launched->pid, *entry.browser);
            } catch (const nlohmann::json::exception& failure) {
                error = failure.what();
            }
            if (error) {
                // For an app that isn't a browser, this plainer reason replaces whatever seed
                // said.
                if (!browserKind(entry.bundleID)) error = entry.bundleID + " is not a browser";
                return std::unexpected(ScenarioApplyFailure{pointer + "/browser", {*error}});
            }
        }
        // Hidden last, once the launch and any browser seeding have succeeded; a failure above
        // returns with the app still shown.
        if (entry.hidden) {
            model.hide(launched->pid);
        }
    }
    return {};
}

// Drops the pointer and keeps only the error, for callers that don't report which entry failed.
std::expected<void, desktop::DesktopError> applyScenario(DesktopModel& model, const Scenario& scenario) {
    auto applied = applyScenarioEntries(model, scenario);
    if (!applied) return std::unexpected(std::move(applied.error().error));
    return {};
}

}  // namespace tarnhollow::desktopsim
