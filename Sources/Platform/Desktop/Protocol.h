#pragma once
// The wire form of the simulated desktop's socket: one JSON object per line.
//
//   request   {"id": 7, "op": "hide", "pid": 812}
//   answer    {"id":7,"ok":true,"result":true}
//             {"id":7,"ok":false,"error":"unknown request \"hid\""}
//   events    {"event":"notification","notification":{"kind":"appLaunched","app":{...}}}
//             {"event":"hotKey","registration":3}
//
// A request with "answer": false is carried out and answered with nothing
// (not even an error): a caller that does not wait for it neither wakes for
// its answer nor leaves one unread. Answers always begin with their id, so a reader can hand a line to the
// waiting caller without parsing it. A line that is not a JSON object with an
// "op" gets an error answer (with the request's id when it had one, else
// null); the server carries on. The window list, the one query the engine
// makes several times a second, travels as rows of plain values
// [number, pid, level, x, y, width, height, alpha, onScreen, title], written
// and read without building a document.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::platform::desktop::protocol {

// Longest line either side accepts; a longer one is an error and is dropped.
inline constexpr std::size_t maxLineBytes = 1 << 20;

// The installed apps travel in pages, {"op":"installedAppsPage","from":N}
// answered {"apps":[...],"next":M} ("next" null after the last), each of at
// most this many bytes of apps (but at least one app), so a desktop with
// thousands of apps neither sends a line near maxLineBytes nor holds its
// loop for the whole list. "installedApps" answers the whole list only when
// it fits in one page.
inline constexpr std::size_t installedPageBytes = maxLineBytes / 4;

inline constexpr const char* notificationEvent = "notification";
inline constexpr const char* hotKeyEvent = "hotKey";
// {"event":"desktop","desktop":{DesktopEvent}}: input and other events for a
// connection that asked for them with "subscribeEvents".
inline constexpr const char* desktopEvent = "desktop";

// Answer lines, without their line feed.
std::string answerLine(const nlohmann::json& id, const nlohmann::json& result);
std::string failureLine(const nlohmann::json& id, const std::string& message);
// With `displays`, the line also carries them, as rows [id, x, y, width, height]
// under "displays", for a window list asked for with its displays.
std::string windowListAnswerLine(const nlohmann::json& id, const std::vector<WindowInfo>& windows,
                                 const std::vector<Display>* displays = nullptr);

// The numeric id an answer line starts with; absent for events and for lines
// in any other shape.
std::optional<std::uint64_t> answerID(std::string_view line);

// An answer's result, or its error text (also for an unreadable line).
std::expected<nlohmann::json, std::string> readAnswer(std::string_view line);
std::expected<std::vector<WindowInfo>, std::string> readWindowListAnswer(std::string_view line);
std::expected<WindowsAndDisplays, std::string> readWindowsAndDisplaysAnswer(std::string_view line);

// Bytes carried in a JSON text (pictures): standard base64 with padding.
std::string encodeBase64(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

// The rows of a window list already parsed into a document.
std::vector<WindowInfo> decodeWindows(const nlohmann::json& rows);

}  // namespace tarnhollow::platform::desktop::protocol
