/*
 * Turns a folder's Info.json into a JSON object and answers typed lookups on it. Loading gives a
 * usable Bundle whatever happens: a failed read or parse becomes an empty object plus one note.
 * The typed lookups share a single check of the value's kind, which notes a mismatch and then
 * treats the key as absent. The running app's bundle is built once, and what its loading had to
 * say is held back until the log's folder has its name.
 */
#include "TarnhollowApp/Bundle.h"

#include <string_view>
#include <vector>

#include "Platform/Foundation/JSON.h"
#include "Platform/System/RegularFile.h"
#include "TarnhollowEngine/Foundation/Log.h"

namespace tarnhollow::app {

namespace {

namespace sys = platform::system;

// An information file is a few hundred bytes; anything larger is no bundle's.
constexpr std::uintmax_t maximumInformationBytes = 1u << 20;

// Guarantees a callable note, so load can call it without checking for an empty function.
Bundle::Note orLogOnce(Bundle::Note note) {
    if (note) return note;
    return [](const std::string& line) { engine::logOnce(line); };
}

}  // namespace

Bundle::Bundle(std::filesystem::path path, nlohmann::json info, Note note)
    : path_(std::move(path)), info_(std::move(info)), note_(orLogOnce(std::move(note))) {
    // From here on info_ is an object: an array or null passed in becomes {}, and lookups on it
    // find nothing.
    if (!info_.is_object()) info_ = nlohmann::json::object();
}

Bundle Bundle::load(const std::filesystem::path& path, Note note) {
    note = orLogOnce(std::move(note));
    const std::filesystem::path file = path / "Info.json";
    // The refused bundle keeps its path and the same note, so later complaints name the right file
    // and reach the same listener.
    const auto refuse = [&](const std::string& why) {
        note("bundle: " + file.string() + " " + why + "; the app goes without its information");
        return Bundle(path, nlohmann::json::object(), note);
    };
    // One open, checked before anything is read: a pipe there would block
    // the app's start, a link to a device would read without end.
    auto bytes = sys::readRegularFile({.file = file, .maximumBytes = maximumInformationBytes});
    if (!bytes) return refuse(sys::describeFailure(bytes.error()));
    auto parsed = platform::foundation::json::parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!parsed) return refuse("is not JSON (" + parsed.error().message + ")");
    if (!parsed->is_object()) return refuse("does not hold an object");
    return Bundle(path, std::move(*parsed), note);
}

const Bundle& Bundle::main() {
    static const Bundle bundle = [] {
        std::error_code error;
        auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        // The log's folder is named after the bundle's identifier, so what
        // the reading has to say waits until the identifier is known.
        std::vector<std::string> lines;
        Bundle loaded = load(error ? std::filesystem::path() : executable.parent_path().parent_path(),
                             [&lines](const std::string& line) { lines.push_back(line); });
        // The note used for loading refers to the local `lines`, which is gone once this lambda
        // returns, so it must be replaced before the bundle leaves.
        loaded.note_ = orLogOnce({});
        engine::AppFolder::setMainBundleIdentifier(loaded.string("CFBundleIdentifier"));
        for (auto& line : lines) engine::log(std::move(line));
        return loaded;
    }();
    return bundle;
}

const nlohmann::json* Bundle::entry(const std::string& key, const char* kind,
                                    bool (*fits)(const nlohmann::json&)) const {
    auto found = info_.find(key);
    if (found == info_.end()) return nullptr;
    if (!fits(*found)) {
        refused(key, kind);
        return nullptr;
    }
    // Points into info_, so it is good only as long as this bundle lives and is not assigned to.
    return &*found;
}

void Bundle::refused(const std::string& key, const char* kind) const {
    if (note_)
        note_("bundle: " + key + " in " + (path_ / "Info.json").string() + " is not " + kind + "; taken as missing");
}

std::optional<std::string> Bundle::string(const std::string& key, bool (*fits)(std::string_view),
                                          const char* kind) const {
    auto text = string(key);
    // A missing or non-text value passes straight through; the plain lookup has already noted a
    // wrong type, so it is not noted twice.
    if (!text || fits(*text)) return text;
    refused(key, kind);
    return std::nullopt;
}

std::optional<std::string> Bundle::string(const std::string& key) const {
    auto* found = entry(key, "a text", [](const nlohmann::json& value) { return value.is_string(); });
    if (!found) return std::nullopt;
    return found->get<std::string>();
}

std::optional<double> Bundle::number(const std::string& key) const {
    // Integers count as numbers too: 3 gives 3.0, while the text "3" is refused.
    auto* found = entry(key, "a number", [](const nlohmann::json& value) { return value.is_number(); });
    if (!found) return std::nullopt;
    return found->get<double>();
}

std::optional<bool> Bundle::boolean(const std::string& key) const {
    auto* found = entry(key, "true or false", [](const nlohmann::json& value) { return value.is_boolean(); });
    if (!found) return std::nullopt;
    return found->get<bool>();
}

// True for a value of any kind, null included, so a typed lookup of the same key may still give
// nothing.
bool Bundle::has(const std::string& key) const { return info_.contains(key); }

}  // namespace tarnhollow::app
