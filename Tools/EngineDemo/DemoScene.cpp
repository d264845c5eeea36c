/*
 * Builds the demo desktop's scenario as JSON text and prints the demo's time-stamped lines. The
 * scenario is put together from small helpers for windows and apps, then serialized for the
 * desktop process to load. Printing goes straight to the file descriptor with no buffer in
 * between, and nothing here keeps state between calls.
 */
#include "DemoScene.h"

#include <ctime>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tarnhollow::tools::demo {

namespace {

using nlohmann::json;

json window(double x, double y, double width, double height, const std::string& title, int level = 0) {
    return {{"bounds", {{"x", x}, {"y", y}, {"width", width}, {"height", height}}}, {"level", level}, {"title", title}};
}

// The bundle path is derived from the name, so "Notes" gives /Applications/Notes.app. Tarnhollow's
// entry is written out by hand in the scenario because its path comes from the caller.
json app(const std::string& bundleID, const std::string& name, json windows, const std::string& policy = "regular") {
    return {{"bundleID", bundleID},
            {"name", name},
            {"bundlePath", "/Applications/" + name + ".app"},
            {"policy", policy},
            {"windows", std::move(windows)}};
}

}  // namespace

std::string scenario(const std::string& appBundle) {
    // Display 1 at the left (primary), display 2 at its right. Notes sits on
    // display 1; the clipboard helper's floating panel overlaps Notes' right
    // edge, so its mask shows the cut-out for the target.
    json installed = json::array({
        app(targetApp, "Notes", json::array({window(200, 120, 1200, 800, "Notes")})),
        app(mailApp, "Mail", json::array({window(2100, 100, 1400, 900, "Inbox")})),
        app(musicApp, "Music", json::array({window(80, 560, 900, 420, "Music")})),
        app(calendarApp, "Calendar", json::array({window(2300, 200, 1200, 760, "Calendar")})),
        app(chatApp, "Chat", json::array({window(600, 300, 700, 500, "Chat")})),
        app(safariApp, "Safari", json::array()),
        app(helperApp, "Clipboard Helper", json::array({window(1300, 80, 320, 480, "Clipboard", 3)}), "accessory"),
        {{"bundleID", tarnhollowApp}, {"name", "Tarnhollow"}, {"bundlePath", appBundle}, {"policy", "accessory"}},
    });
    json running = json::array({
        {{"bundleID", mailApp}},
        {{"bundleID", musicApp}},
        {{"bundleID", helperApp}, {"activates", false}},
        {{"bundleID", targetApp}},
    });
    // Display 2 starts at x = 1920, where display 1 ends, so Mail's window (x from 2100 to 3500)
    // lies wholly on display 2.
    json displays = json::array({
        {{"id", 1}, {"bounds", {{"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}}}},
        {{"id", 2}, {"bounds", {{"x", 1920}, {"y", 0}, {"width", 1920}, {"height", 1080}}}},
    });
    return json{{"installed", installed}, {"running", running}, {"displays", displays}}.dump(2);
}

void say(const std::string& text) {
    std::string_view rest = text;
    while (!rest.empty()) {
        // A write may take only part of the text; the loop then goes on with the remainder. On an
        // error the rest is dropped.
        const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string clockText() {
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    // Integer division truncates: 987,654,321 ns gives 987, so the value stays within three
    // digits.
    return fmt::format("{}.{:03}", text, now.tv_nsec / 1'000'000);
}

void sayLine(const std::string& tag, const std::string& text) {
    // Tags are padded to seven characters to align the text; a longer one isn't cut.
    say(fmt::format("{}  {:<7} {}\n", clockText(), tag, text));
}

}  // namespace tarnhollow::tools::demo
