// The app's URL opener: hands a web or mail address to the person's
// browser or mail program through `xdg-open`, found on the PATH as every
// Linux program finds it (else /usr/bin/xdg-open), and reaps it off the
// calling thread, since a browser may take its time. Answers whether it
// could be started; what the browser then does is not waited for. Any
// thread.
#pragma once

#include <filesystem>
#include <string>

namespace tarnhollow::app {

// The xdg-open the PATH's absolute folders name, else /usr/bin/xdg-open.
std::filesystem::path xdgOpen();
// Runs `program` on `address` (one argument; an address that reads as an
// option is refused), reaped on the shared pool; true when it started.
bool openWith(const std::filesystem::path& program, const std::string& address);
// openWith(xdgOpen(), address).
bool openInBrowser(const std::string& address);

}  // namespace tarnhollow::app
