#pragma once
// The simulated desktop as a server: one Unix-domain socket in a private (0700)
// folder, JSON lines in both directions (Platform/Desktop/Protocol.h), one
// thread with an epoll loop of its own. It answers requests, streams
// notifications to the connections that subscribed and hot-key presses to the
// connection that holds the key, reaps its placeholder processes, runs the
// model's timers, and stops on SIGTERM or SIGINT, ending every placeholder.
// Given an owner descriptor, it also stops once the owner's end closes: the
// process that started it ended, even by a crash that ran no destructor.
// A desktop started for an app instead outlives a crash of the app, as a
// window server does: it stops once an app that asked for it when quitting
// in order has gone. Any desktop stops when its socket is removed (nobody can
// reach it any more), and when asked to end its session: every app of its own
// is asked to quit, and it stops once they have gone (or 30 seconds passed).
//
// Only peers of the same user are served (SO_PEERCRED); a peer's identity is
// its process id from the kernel, never what it says, and the app it is is
// read from its executable (ProcessIdentity.h). The verbs that change the
// privacy store, answer the desktop's prompts, end other processes or end
// the desktop are served only to a peer that runs the desktop's own
// executable (the control tool, the viewer; not a placeholder) and to the
// process that owns a desktop served for it (--owned: a test or a tool);
// `endWithCaller` only to the app the desktop was started for, or a copy
// of it. A malformed or unknown
// request gets an error answer and never stops the server. Out of
// descriptors, a client that comes is turned away (its connection closed)
// rather than left queued with the loop woken for it over and over.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "DesktopSim/Scenario.h"

namespace tarnhollow::desktopsim {

struct ServerOptions {
    std::filesystem::path socketPath;
    std::optional<Scenario> scenario;
    std::optional<std::string> placeholderExecutable;  // see PlaceholderHost
    // The read end of a pipe whose write end only the owner holds; its
    // hang-up stops the server as SIGTERM does. The server closes it.
    std::optional<int> ownerFD;
    // Started by an app for itself: it ends once an app quitting in order
    // asked for it (endWithCaller) has gone.
    bool endsWithApp = false;
    // The privacy store's file (PrivacyStore.h); none keeps the answers for
    // this run alone (a desktop served for a test).
    std::optional<std::filesystem::path> privacyStore;
    // Whether a process from no bundle that registers with a bundle
    // identifier is taken at its word (DesktopModel): a desktop served for a
    // test, whose process stands in for apps.
    bool believesClaimedIdentities = false;
    // The process that started the desktop (a test, a tool) may ask what
    // only the control tool may; always so with an owner descriptor.
    bool starterControls = false;
    // The folder of the desktop's own words by language (SystemTexts.h) and
    // the languages they are said in, best first.
    std::optional<std::filesystem::path> systemTexts;
    std::vector<std::string> languages;
};

class DesktopServer {
public:
    static std::expected<std::unique_ptr<DesktopServer>, desktop::DesktopError> create(ServerOptions options);
    ~DesktopServer();
    DesktopServer(const DesktopServer&) = delete;
    DesktopServer& operator=(const DesktopServer&) = delete;

    // Serves until SIGTERM or SIGINT arrives, or another reason to stop
    // above. The socket accepts connections from the moment create() returns.
    void run();

private:
    struct Impl;
    explicit DesktopServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarnhollow::desktopsim
