// The app's URL opener: hands a web or mail address to the person's
// browser or mail program through `xdg-open`, found on the PATH as every
// Linux program finds it (else /usr/bin/xdg-open), and reaps it off the
// calling thread, since a browser may take its time. Answers whether it
// could be started; what the browser then does is not waited for. Any
// thread.
#pragma once

#include <string>

namespace tarnhollow::app {

bool openInBrowser(const std::string& address);

}  // namespace tarnhollow::app
