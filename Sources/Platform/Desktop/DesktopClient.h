#pragma once
// The socket client of a simulated desktop server: one Unix-domain socket
// carrying JSON lines, requests with answers and a stream of notifications and
// hot-key presses. Requests are synchronous and thread-safe; a reader thread
// takes every line off the socket, hands answers to the waiting caller and
// passes notifications and presses to the poster, so they run on the owner's
// loop.
//
// Once the client subscribed to notifications, it keeps the displays it last
// read until the desktop tells of a change to them (or it changes them
// itself): many readers a frame ask the desktop once.
//
// A client that cannot reach its server answers as an empty desktop and tries
// to connect again at the next request. When the server closes a connection
// the client had, and one attempt to connect again fails, the client's event
// subscribers get a `desktopGone` event (the app quits on it, as an app does
// whose window server ended).

#include <memory>
#include <string>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::platform::desktop {

struct DesktopClientOptions {
    std::string socketPath;
    Poster poster;         // where events run; mainLoopPoster() when empty
    double timeout = 5.0;  // seconds to wait for one answer
};

std::shared_ptr<Desktop> makeDesktopClient(DesktopClientOptions options);

// The poster used when none is given: posts to the main run loop. Call it on
// the main thread (or after the main loop exists), since the main loop belongs
// to the thread that first asks for it.
Poster mainLoopPoster();

}  // namespace tarnhollow::platform::desktop
