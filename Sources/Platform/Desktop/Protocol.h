#pragma once
// The wire form of the simulated desktop's socket: one JSON object per line.
//
//   request   {"id": 7, "op": "hide", "pid": 812}
//   answer    {"id": 7, "ok": true, "result": true}
//             {"id": 7, "ok": false, "error": "unknown request \"hid\""}
//   events    {"event": "notification", "notification": {"kind": "appLaunched", "app": {...}}}
//             {"event": "hotKey", "registration": 3}
//
// A line that is not a JSON object with an "op" gets an error answer (with the
// request's id when it had one, else null); the server carries on. The window
// list travels as rows of plain values, which is several times cheaper to read
// than objects with keys.

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/DesktopTypes.h"

namespace tarnhollow::platform::desktop::protocol {

// Longest line either side accepts; a longer one is an error and is dropped.
inline constexpr std::size_t maxLineBytes = 1 << 20;

inline constexpr const char* notificationEvent = "notification";
inline constexpr const char* hotKeyEvent = "hotKey";

// Rows [number, pid, level, x, y, width, height, alpha, onScreen, title].
nlohmann::json encodeWindows(const std::vector<WindowInfo>& windows);
std::vector<WindowInfo> decodeWindows(const nlohmann::json& rows);

nlohmann::json answer(const nlohmann::json& id, nlohmann::json result);
nlohmann::json failure(const nlohmann::json& id, const std::string& message);

}  // namespace tarnhollow::platform::desktop::protocol
