// Reading a scenario file so that a fault is named by its line: one pass over
// the text with nlohmann's event reader notes the line each value begins on
// (through an iterator that remembers how far the reader has read), then each
// entry is decoded on its own and tried on a desktop model without processes.
#include <algorithm>
#include <iterator>
#include <map>

#include <nlohmann/json.hpp>

#include "DesktopSim/DesktopModel.h"
#include "DesktopSim/Placeholders.h"
#include "DesktopSim/Scenario.h"
#include "Platform/Foundation/JSON.h"

namespace tarnhollow::desktopsim {

namespace {

using nlohmann::json;

// A character iterator that records the furthest offset read through it (the
// reader's copies share the record).
struct ScenarioReadingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at = nullptr;
    const char* begin = nullptr;
    std::size_t* furthest = nullptr;

    reference operator*() const { return *at; }
    ScenarioReadingIterator& operator++() {
        ++at;
        *furthest = std::max(*furthest, static_cast<std::size_t>(at - begin));
        return *this;
    }
    ScenarioReadingIterator operator++(int) {
        auto before = *this;
        ++*this;
        return before;
    }
    bool operator==(const ScenarioReadingIterator& other) const { return at == other.at; }
};

// nlohmann's messages begin with "[json.exception.type_error.302] " and, for
// syntax errors, "parse error at line L, column C: "; the line is told apart.
// A message may carry the tag after words of its own.
std::string plainScenarioReason(std::string message) {
    if (auto tag = message.find("[json.exception."); tag != std::string::npos) {
        if (auto end = message.find("] ", tag); end != std::string::npos) message.erase(tag, end + 2 - tag);
    }
    if (message.starts_with("parse error")) {
        if (auto colon = message.find(": "); colon != std::string::npos) message.erase(0, colon + 2);
    }
    return message;
}

// The event reader: the line each value down to entry fields begins on, by
// JSON pointer ("" the document, "/running/2" an entry).
class ScenarioLineReader {
public:
    ScenarioLineReader(std::string_view text, const std::size_t& furthest)
        : newlines_(newlinesIn(text)), furthest_(furthest) {}

    int lineOf(const std::string& pointer) const {
        auto found = lines_.find(pointer);
        return found == lines_.end() ? 0 : found->second;
    }
    // By search among the newlines' offsets, found once: a large scenario
    // has a value every few bytes, and counting from the start for each made
    // checking one take time with the square of its size.
    int lineAt(std::size_t offset) const {
        const auto before = std::lower_bound(newlines_.begin(), newlines_.end(), offset);
        return 1 + static_cast<int>(before - newlines_.begin());
    }
    const std::optional<ScenarioProblem>& syntaxError() const { return syntaxError_; }

    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(json::number_integer_t) { return scalar(); }
    bool number_unsigned(json::number_unsigned_t) { return scalar(); }
    bool number_float(json::number_float_t, const json::string_t&) { return scalar(); }
    bool string(json::string_t&) { return scalar(); }
    bool binary(json::binary_t&) { return scalar(); }
    bool start_object(std::size_t) {
        begins();
        stack_.push_back({});
        return true;
    }
    bool key(json::string_t& name) {
        stack_.back().key = name;
        return true;
    }
    bool end_object() { return ends(); }
    bool start_array(std::size_t) {
        begins();
        stack_.push_back({.array = true});
        return true;
    }
    bool end_array() { return ends(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
        syntaxError_ = ScenarioProblem{lineAt(position > 0 ? position - 1 : 0), plainScenarioReason(error.what())};
        return false;
    }

private:
    struct Frame {
        bool array = false;
        std::size_t index = 0;
        std::string key;
    };
    static constexpr std::size_t deepestNoted = 3;

    std::string pointer() const {
        std::string path;
        for (const auto& frame : stack_) path += "/" + (frame.array ? std::to_string(frame.index) : frame.key);
        return path;
    }
    // The reader has just read the value's first character.
    void begins() {
        if (stack_.size() <= deepestNoted) lines_.emplace(pointer(), lineAt(furthest_ > 0 ? furthest_ - 1 : 0));
    }
    bool scalar() {
        begins();
        if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
        return true;
    }
    bool ends() {
        stack_.pop_back();
        if (!stack_.empty() && stack_.back().array) ++stack_.back().index;
        return true;
    }

    static std::vector<std::size_t> newlinesIn(std::string_view text) {
        std::vector<std::size_t> offsets;
        for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
            offsets.push_back(at);
        }
        return offsets;
    }

    std::vector<std::size_t> newlines_;
    const std::size_t& furthest_;
    std::vector<Frame> stack_;
    std::map<std::string, int> lines_;
    std::optional<ScenarioProblem> syntaxError_;
};

// Does nothing: the model that tries a scenario starts no processes.
class ScenarioTrialHost final : public ProcessHost {
public:
    std::expected<Pid, std::string> spawn(const std::string&, const std::vector<std::string>&) override {
        return next_++;
    }
    void end(Pid, bool) override {}
    void watch(Pid) override {}
    std::vector<Pid> collectExited() override { return {}; }
    std::optional<std::uint64_t> startTime(Pid) const override { return std::nullopt; }

private:
    Pid next_ = 1000;
};

// Decodes one list of the scenario, entry by entry, so that a fault names its entry.
template <class Entry>
std::expected<std::vector<Entry>, ScenarioProblem> decodeScenarioList(const json& document, const std::string& key,
                                                                      const std::string& noun,
                                                                      const ScenarioLineReader& lines) {
    std::vector<Entry> entries;
    auto list = document.find(key);
    if (list == document.end()) return entries;
    if (!list->is_array()) {
        return std::unexpected(ScenarioProblem{lines.lineOf("/" + key), "\"" + key + "\" must be a list"});
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        auto entry = platform::foundation::json::decode<Entry>((*list)[i]);
        if (!entry) {
            return std::unexpected(ScenarioProblem{lines.lineOf("/" + key + "/" + std::to_string(i)),
                                                   noun + " " + std::to_string(i + 1) + ": " +
                                                       plainScenarioReason(entry.error().message)});
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

std::expected<Scenario, ScenarioProblem> decodeScenarioDocument(const json& document,
                                                                const ScenarioLineReader& lines) {
    if (!document.is_object()) return std::unexpected(ScenarioProblem{lines.lineOf(""), "a scenario is a JSON object"});
    static const std::vector<std::string> known{"installed", "running", "displays", "permissions"};
    for (const auto& [key, value] : document.items()) {
        if (std::ranges::find(known, key) == known.end()) {
            return std::unexpected(ScenarioProblem{
                lines.lineOf("/" + key),
                "unknown key \"" + key + "\" (a scenario has installed, running, displays and permissions)"});
        }
    }
    Scenario scenario;
    auto installed = decodeScenarioList<desktop::InstalledApp>(document, "installed", "installed app", lines);
    if (!installed) return std::unexpected(installed.error());
    auto running = decodeScenarioList<ScenarioRunning>(document, "running", "running app", lines);
    if (!running) return std::unexpected(running.error());
    auto displays = decodeScenarioList<desktop::Display>(document, "displays", "display", lines);
    if (!displays) return std::unexpected(displays.error());
    if (displays->empty() && document.contains("displays")) {
        return std::unexpected(ScenarioProblem{lines.lineOf("/displays"), "a desktop needs at least one display"});
    }
    scenario.installed = std::move(*installed);
    scenario.running = std::move(*running);
    scenario.displays = std::move(*displays);
    const json& displayList = document.contains("displays") ? document.at("displays") : json::array();
    for (std::size_t i = 0; i < displayList.size(); ++i) {
        const auto picture = displayList[i].find("picture");
        if (picture == displayList[i].end()) continue;
        if (!picture->is_string()) {
            return std::unexpected(ScenarioProblem{lines.lineOf("/displays/" + std::to_string(i)),
                                                   "display " + std::to_string(i + 1) + ": \"picture\" must be a text"});
        }
        scenario.pictures.push_back({scenario.displays[i].id, picture->get<std::string>()});
    }
    if (auto permissions = document.find("permissions"); permissions != document.end()) {
        scenario.permissions = *permissions;
    }
    return scenario;
}

}  // namespace

std::string describe(const ScenarioProblem& problem, const std::filesystem::path& file) {
    if (problem.line <= 0) return file.string() + ": " + problem.reason;
    return file.string() + ":" + std::to_string(problem.line) + ": " + problem.reason;
}

std::expected<Scenario, ScenarioProblem> checkScenario(std::string_view text, const std::filesystem::path& folder) {
    if (!platform::foundation::json::nestsWithin(text)) {
        return std::unexpected(ScenarioProblem{1, "nested too deeply to be a scenario"});
    }
    std::size_t furthest = 0;
    ScenarioLineReader lines(text, furthest);
    const ScenarioReadingIterator first{text.data(), text.data(), &furthest};
    const ScenarioReadingIterator last{text.data() + text.size(), text.data(), &furthest};
    if (!json::sax_parse(first, last, &lines)) {
        return std::unexpected(lines.syntaxError().value_or(ScenarioProblem{1, "not a JSON text"}));
    }
    auto document = platform::foundation::json::parse(text);
    if (!document) return std::unexpected(ScenarioProblem{1, plainScenarioReason(document.error().message)});
    auto scenario = decodeScenarioDocument(*document, lines);
    if (!scenario) return scenario;
    scenario->folder = folder;

    // Tried whole on a model of its own: what the desktop would refuse is
    // refused here, before any desktop starts.
    ScenarioTrialHost host;
    DesktopModel trial(host, [] { return 0.0; },
                       ModelSink{.notification = [](const desktop::Notification&) {},
                                 .hotKeyPressed = [](const HotKeyHold&) {},
                                 .event = [](const EventDelivery&) {}});
    if (auto applied = applyScenarioEntries(trial, *scenario); !applied) {
        std::string reason = plainScenarioReason(applied.error().error.message);
        if (reason.starts_with("bad scenario: ")) reason.erase(0, 14);
        return std::unexpected(ScenarioProblem{lines.lineOf(applied.error().pointer), reason});
    }
    return scenario;
}

std::expected<Scenario, ScenarioProblem> checkScenarioFile(const std::filesystem::path& path) {
    auto text = readScenarioFile(path);
    if (!text) return std::unexpected(ScenarioProblem{0, text.error()});
    return checkScenario(*text, std::filesystem::absolute(path).parent_path());
}

}  // namespace tarnhollow::desktopsim
