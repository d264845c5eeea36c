// One HTTP request with libcurl, of any method, for the app's own JSON
// services (the account server, an identity provider's token endpoint): no
// cookies, no cache, no redirects followed, http and https only, a whole-
// request time-out and a shorter limit on waiting for data. Blocking: call
// it off the main thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "TarnhollowApp/HTTPPost.h"

namespace tarnhollow::app {

struct HTTPRequest {
    std::string method = "GET";
    std::string url;
    // Full header lines ("Name: value").
    std::vector<std::string> headers;
    // None sends no body at all.
    std::optional<std::vector<std::uint8_t>> body;
    long timeoutSeconds = 60;
    // The longest wait for data while the request runs.
    long stallSeconds = 20;
    std::size_t answerLimit = 1024 * 1024;
};

// The answer's status and body, or the transport's failure text.
std::expected<HTTPAnswer, std::string> send(const HTTPRequest& request);

}  // namespace tarnhollow::app
