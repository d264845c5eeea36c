// One HTTP request with libcurl, of any method, for the app's own services
// (the account server, an identity provider's token endpoint, feedback,
// usage counts): no cookies, no cache, no redirects followed, http and https
// only, a whole-request time-out and an optional shorter limit on waiting
// for data. Every request of those services goes through `send`. Blocking:
// call it off the main thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tarnhollow::app {

struct HTTPAnswer {
    long status = 0;
    std::string body;
};

struct HTTPRequest {
    std::string method = "GET";
    std::string url;
    // Full header lines ("Name: value").
    std::vector<std::string> headers;
    // None sends no body at all.
    std::optional<std::vector<std::uint8_t>> body;
    long timeoutSeconds = 60;
    // The longest wait for data (and for the connection) while the request
    // runs; 0 leaves only the whole-request time-out.
    long stallSeconds = 20;
    // The answer's body is read up to this many bytes; the transfer ends
    // there and the answer keeps what was read.
    std::size_t answerLimit = 1024 * 1024;
};

// The answer's status and body, or the transport's failure text.
std::expected<HTTPAnswer, std::string> send(const HTTPRequest& request);

}  // namespace tarnhollow::app
