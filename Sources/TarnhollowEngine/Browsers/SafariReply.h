#pragma once
// The replies of the Safari scripts (BrowserScripts.h) read back into values:
// the fifteen fields of one guard pass, the reply of opening a session
// window, the front page, and the baseline list of windows. Every parser
// answers none for a text that does not have its layout; the caller decides
// what that means.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarnhollowEngine/Foundation/EngineTypes.h"

namespace tarnhollow::engine {

struct SafariReply {
    std::string status;  // "OK", "RESET", "BACK", "OPEN" or "MISSING"
    std::string windowID;
    std::int64_t tabCount = 0;
    std::vector<std::string> minimized;
    std::vector<std::string> others;
    std::vector<std::string> signatures;  // one per page; "" for a page without one
    std::optional<Rect> frame;
    std::int64_t front = -1;
    std::vector<std::string> pageURLs;
    std::vector<std::string> sentBack;
    std::vector<std::string> adopted;
    std::string frontWindow;
    std::vector<std::string> allWindows;
    std::vector<std::int64_t> resetPages;
    std::string url;

    static std::optional<SafariReply> parse(std::string_view text);

    struct Opened {
        std::string window;
        std::vector<std::string> signatures;
        std::string url;
        bool operator==(const Opened&) const = default;
    };
    static std::optional<Opened> parseOpen(std::string_view text);

    struct Captured {
        std::string window;
        std::string url;
        bool operator==(const Captured&) const = default;
    };
    static std::optional<Captured> parseCapture(std::string_view text);

    struct Baseline {
        struct Window {
            std::string id;
            bool minimized = false;
            bool operator==(const Window&) const = default;
        };
        std::vector<Window> windows;

        static std::optional<Baseline> parse(std::string_view text);
        bool operator==(const Baseline&) const = default;
    };

    bool operator==(const SafariReply&) const = default;
};

// What the log says of a reply it could not read: its size only, since it
// holds percent-encoded tab addresses.
std::string unloggedReply(std::string_view text);

}  // namespace tarnhollow::engine
