// The POST of the app's own services (feedback, usage counts) over the one
// request helper of HTTPRequest.h, and the rule for the addresses those
// services may send to. Blocking: call it off the main thread.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "TarnhollowApp/HTTPRequest.h"

namespace tarnhollow::app {

// Whether the app may send to this address: https to any host, or plain
// http to 127.0.0.1, localhost or ::1; the host must not be empty.
bool isAllowedServiceAddress(std::string_view url);
// What such an address is, as a line in the log says of one that is not.
inline constexpr const char* allowedServiceAddressKind =
    "an https address (or http to this machine) without user information";

// `headers` are full header lines ("Name: value"). The body of the answer is
// read up to `answerLimit` bytes. Only the whole-request time-out applies.
// The failure text is the transport's.
std::expected<HTTPAnswer, std::string> post(const std::string& url, const std::vector<std::string>& headers,
                                            const std::vector<std::uint8_t>& body, long timeoutSeconds,
                                            std::size_t answerLimit = 256 * 1024);

}  // namespace tarnhollow::app
