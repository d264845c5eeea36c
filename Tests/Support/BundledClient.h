#pragma once
// A client of the simulated desktop that runs from an app bundle of the
// caller's own, for the tests and benchmarks of who a process is: the bundle
// holds Info.json and, as its executable, a copy of Perl (essential to
// Debian, so on every machine), sealed by a key as a build seals the app;
// the process sends one request line to the desktop and prints the answer
// line. Header-only, for the programs that link DesktopSim.

#include <unistd.h>

#include <cerrno>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/CodeSigning/BundleSeal.h"
#include "Platform/System/Spawn.h"
#include "Support/ServedScenario.h"

namespace tarnhollow::testing {

// BUNDLE/Info.json holding `info`, and BUNDLE/bin/perl, padded with a hole
// to `bytes` when that is more than Perl takes; sealed by `key`. Sealing
// reads the whole executable, as a build's seal does. Answers its path.
inline std::expected<std::filesystem::path, std::string> makeBundledClient(const std::filesystem::path& bundle,
                                                                           const std::string& info,
                                                                           const platform::codesigning::SigningKey& key,
                                                                           std::uintmax_t bytes = 0) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(bundle / "bin", error);
    std::ofstream(bundle / "Info.json") << info;
    const fs::path executable = bundle / "bin" / "perl";
    fs::copy_file(fs::canonical("/usr/bin/perl", error), executable, fs::copy_options::overwrite_existing, error);
    if (error) return std::unexpected("can't copy Perl: " + error.message());
    if (bytes > fs::file_size(executable)) fs::resize_file(executable, bytes, error);
    if (error) return std::unexpected("can't pad Perl: " + error.message());
    auto sealed = platform::codesigning::sealBundle(bundle, key);
    if (!sealed) return std::unexpected(sealed.error());
    return executable;
}

// Runs the bundle's executable: it connects to `socket`, sends `line`, and
// prints the one line answered on its standard output (a pipe of the
// caller's), then ends.
inline std::expected<platform::system::ChildProcess, std::string> startBundledClient(
    const std::filesystem::path& executable, const std::filesystem::path& socket, const std::string& line) {
    static const char* const script =
        "use IO::Socket::UNIX; my $s = IO::Socket::UNIX->new(Peer => $ARGV[0]) or die \"connect: $!\\n\";"
        " print $s $ARGV[1], \"\\n\"; my $answer = <$s>; print $answer;";
    return platform::system::spawnProcess({.path = executable.string(),
                                           .arguments = {"-e", script, socket.string(), line},
                                           .output = platform::system::Stdio::pipe,
                                           .error = platform::system::Stdio::inherit});
}

// What a bundled client printed, once it has ended.
inline std::string answerOf(const platform::system::ChildProcess& client) {
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(client.output, chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(got));
    ::close(client.output);
    platform::system::waitForExit(client.pid);
    return text;
}

// A desktop with one display served in `folder` by `tool` (this build's when
// none) that tells processes by their code, never their claims, as the
// app's own desktop does: for the benchmarks of who a process is.
inline std::expected<std::unique_ptr<desktopsim::DesktopProcess>, platform::desktop::DesktopError> serveTellingByCode(
    const std::filesystem::path& folder, const char* tool) {
    std::ofstream(folder / "scenario.json")
        << R"({"displays": [{"id": 1, "bounds": {"x": 0, "y": 0, "width": 1920, "height": 1080}}]})";
    return desktopsim::DesktopProcess::start({.executable = tool ? tool : desktopTool(),
                                              .socketPath = desktopSocket(folder),
                                              .scenario = folder / "scenario.json",
                                              .believesClaimedIdentities = false});
}

}  // namespace tarnhollow::testing
