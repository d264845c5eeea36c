#pragma once
// The client side of the desktop's socket: connecting, and writing whole
// lines, optionally passing a descriptor with them (SCM_RIGHTS). The sends
// retry interrupted and partial sends, and a peer that is gone is reported as
// a failure (errno EPIPE or ECONNRESET), never by SIGPIPE.

#include <expected>
#include <string>
#include <string_view>

namespace tarnhollow::platform::desktop {

// A new connection (close-on-exec) to the desktop's socket at `path`; why
// not, as a sentence naming the path, when there is none.
std::expected<int, std::string> connectToDesktop(const std::string& path);

// Sends every byte of `bytes`; false, with errno set, when the peer is gone
// or the socket fails.
bool sendAll(int fd, std::string_view bytes);

// Sends every byte of `line` with `descriptor` riding on its first bytes, so
// the receiver holds the descriptor by the time it has read the whole line.
// The caller keeps its own copy of the descriptor. A negative descriptor sends
// the line alone. A descriptor needs at least one byte to ride on: an empty
// line with one fails (EINVAL).
bool sendWithDescriptor(int fd, std::string_view line, int descriptor);

}  // namespace tarnhollow::platform::desktop
