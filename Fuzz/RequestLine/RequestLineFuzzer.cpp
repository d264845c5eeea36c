// The simulated desktop's request lines, as a client sends them: each line
// of the input is one request to the same desktop (apps, windows, two
// browsers), so a request meets the state the ones before it left. The
// caller is the control tool, which may ask every verb. The display is
// small: a request that draws it costs the fuzzer little.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "DesktopSim/RequestHandler.h"
#include "DesktopSim/Scenario.h"
#include "FuzzSupport.h"
#include "NoProcesses.h"

namespace {

using namespace tarnhollow;

constexpr std::string_view requestLineScenario = R"({
  "installed": [
    {"bundleID": "com.example.notes", "name": "Notes", "bundlePath": "/Applications/Notes.app",
     "windows": [{"bounds": {"x": 40, "y": 40, "width": 200, "height": 150}, "title": "Notes"}]},
    {"bundleID": "com.apple.Safari", "name": "Safari", "bundlePath": "/Applications/Safari.app"},
    {"bundleID": "com.google.Chrome", "name": "Google Chrome", "bundlePath": "/Applications/Google Chrome.app"}],
  "running": [
    {"bundleID": "com.apple.Safari",
     "browser": {"windows": [{"tabs": [{"url": "https://a.example/"}, {"url": "https://b.example/"}]}]}},
    {"bundleID": "com.google.Chrome", "browser": {"windows": [{"tabs": [{"url": "https://c.example/"}]}]}},
    {"bundleID": "com.example.notes"}],
  "displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 320, "height": 200}}]
})";

constexpr std::size_t mostRequests = 64;

// The line as the desktop gets it, but for a picture file it is to write
// (a screenshot's "path"), which goes into the scratch folder: a fuzzed
// path must not write over the machine's files.
std::string requestLine(std::string_view line) {
    auto request = nlohmann::json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) return std::string(line);
    auto path = request.find("path");
    if (path == request.end() || !path->is_string()) return std::string(line);
    *path = (tarnhollow::fuzz::scratchFolder() / "screenshot.png").string();
    return request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const desktopsim::Scenario scenario = [] {
        auto checked = desktopsim::checkScenario(requestLineScenario);
        if (!checked) std::abort();
        return *checked;
    }();
    fuzz::NoProcesses host;
    double now = 100;
    desktopsim::DesktopModel model(host, [&now] { return now; }, desktopsim::ModelSink{});
    if (!desktopsim::applyScenario(model, scenario)) std::abort();
    desktopsim::RequestHandler handler(model);
    desktopsim::RequestContext context;
    context.pid = ::getpid();
    context.client = 1;
    context.control = true;

    std::string_view text = fuzz::textOf(data, size);
    for (std::size_t n = 0; n < mostRequests && !text.empty(); ++n) {
        const std::size_t end = text.find('\n');
        handler.handleLine(requestLine(text.substr(0, end)), context);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
        now += 0.25;
    }
    return 0;
}
