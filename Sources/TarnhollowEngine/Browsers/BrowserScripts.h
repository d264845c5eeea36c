#pragma once
// Every JavaScript-for-Automation text the engine runs against Safari, kept in
// one place: the five functions of the guard's long-lived script worker, the
// one-shot texts, the window-and-tab listing of the browser catalogue, and
// the worker's runner that answers one request line after another.
//
// Each text defines `run(argv)`; argv[0] is Safari's process id as decimal
// text, and the script addresses exactly that process. Replies are single
// texts (fields joined with "|", lists with ",", or JSON where said); a
// failure is a thrown script error with a fixed English message.

#include <map>
#include <string>

namespace tarnhollow::engine::BrowserScripts {

// Opens a session window: argv[1] the pages (JSON array of addresses),
// argv[2] "0" to leave Safari where it is. Replies window|signatures|first address.
const std::string& safariOpen();
// One guard pass over Safari (eleven arguments); replies fifteen fields.
const std::string& safariEnforce();

// The dry-run listing: "  window ID" and "    ADDRESS" lines.
extern const char* const safariSnapshot;
// The user's windows but argv[1]: {"windows": [{"id", "minimized"}]}.
extern const char* const safariBaseline;
// Un-minimizes every window not in argv[1] (ids joined with ","); replies the count.
extern const char* const safariRestore;
// One-shot texts.
extern const char* const safariCloseWindow;  // argv[1]: the window id; replies "ok"
extern const char* const safariActivate;     // replies "ok"
extern const char* const safariFrontPage;    // replies window|address of the front tab
// The browser catalogue's listing: JSON array of {"id", "minimized", "current", "tabs": [{"title", "url"}]}.
extern const char* const safariCatalog;

// The five worker functions by name, for the guard's script worker.
const std::map<std::string, std::string>& workerFunctions();

// The worker's runner, `function run() {…}`: reads request lines
// {"f": name, "a": [texts]} from standard input, calls the function of that
// name in `workerFunctions`, and writes {"ok": true, "out": text} or
// {"ok": false, "err": text} lines to standard output, until its input ends.
extern const char* const workerRunner;

}  // namespace tarnhollow::engine::BrowserScripts
