#pragma once
// What the engine demo's two processes share: the demo desktop (its apps and
// displays), the apps' bundle identifiers and how the demo prints.

#include <string>

namespace tarnhollow::tools::demo {

// The app the demo session keeps in front, and the others on the desktop.
inline constexpr const char* targetApp = "com.example.notes";
inline constexpr const char* mailApp = "com.example.mail";
inline constexpr const char* musicApp = "com.example.music";
inline constexpr const char* calendarApp = "com.example.calendar";
inline constexpr const char* chatApp = "com.example.chat";
inline constexpr const char* safariApp = "com.apple.Safari";       // the browser target's browser
inline constexpr const char* helperApp = "com.example.clipboard";  // an accessory app: can't be hidden
// The app itself, as the watcher reopens it after a crash.
inline constexpr const char* tarnhollowApp = "io.velmorra.tarnhollow";

// The scenario of the demo desktop (tarnhollow-desktop's scenario file):
// two displays side by side; Mail, Music, an accessory clipboard helper and
// Notes running, Notes in front; Calendar and Chat installed for later; and
// Tarnhollow itself installed at `appBundle`.
std::string scenario(const std::string& appBundle);

// Writes the text (a line or a block, ending in a line feed) to standard
// output in one write, so that the demo's processes never cut into each
// other's lines.
void say(const std::string& text);
// "hh:mm:ss.mmm" of the local time now, in front of the demo's own lines.
std::string clockText();
// One demo line: the time, a short tag and the text.
void sayLine(const std::string& tag, const std::string& text);

}  // namespace tarnhollow::tools::demo
