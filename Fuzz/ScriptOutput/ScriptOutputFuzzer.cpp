// What the script runners hand back, read off a child's pipe as they read
// it: the output of a run (OSAScript.h) and the worker's answer line
// (ScriptWorker.h), each within its bound; then the reply in them as every
// reader of Safari's replies takes it. The child is `cat` of the input.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>

#include "FuzzSupport.h"
#include "TarnhollowEngine/Browsers/BrowserCatalog.h"
#include "TarnhollowEngine/Browsers/SafariReply.h"
#include "TarnhollowEngine/Browsers/ScriptWorker.h"
#include "TarnhollowEngine/Foundation/Log.h"
#include "TarnhollowEngine/Foundation/OSAScript.h"

namespace {

using namespace tarnhollow::engine;

void readAsSafarisReply(const std::string& reply) {
    (void)SafariReply::parse(reply);
    (void)SafariReply::parseOpen(reply);
    (void)SafariReply::parseCapture(reply);
    (void)SafariReply::Baseline::parse(reply);
    (void)BrowserCatalog::parseSafariList(reply);
}

// A runner that answers with the input, whatever it is asked.
const std::filesystem::path& inputRunner() {
    static const std::filesystem::path tool = [] {
        const auto path = tarnhollow::fuzz::scratchFolder() / "osascript";
        // The worker's request is taken first, so that it is always sent.
        std::ofstream(path) << "#!/bin/sh\nread -r request\nexec cat \"$0.input\"\n";
        ::chmod(path.c_str(), 0700);
        setOSAScriptTool(path.string());
        // What the runners log goes to a file of the harness's own.
        ::setenv("TARNHOLLOW_LOG", (tarnhollow::fuzz::scratchFolder() / "engine.log").c_str(), 1);
        setLogTerminalCopy(-1);
        return path;
    }();
    return tool;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& tool = inputRunner();
    tarnhollow::fuzz::writeInput(tool.string() + ".input", tarnhollow::fuzz::textOf(data, size));

    const auto ran = run(ProcessCommand{"/bin/cat", {tool.string() + ".input"}}, 10.0);
    if (ran.ok) readAsSafarisReply(ran.output);

    ScriptWorker worker(std::map<std::string, std::string>{{"reply", "function run(argv) { return argv[0]; }"}});
    const auto answered = worker.call("reply", {}, 10.0);
    if (answered.ok) readAsSafarisReply(answered.output);
    return 0;
}
