// Fetching the feed and the archive over HTTP with libcurl. Only https is
// spoken, except plain http to a loopback host (127.0.0.1, ::1, localhost)
// when the caller allows it, which only tests do; redirects are followed
// under the same rule. Failures come back as updater errors, network
// failures with the network domain's codes.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Updater/UpdaterError.h"

namespace tarnhollow::platform::updater {

// Whether the address may be fetched: https to any host, or http to a
// loopback host when `allowLoopbackHTTP`.
bool isAllowedAddress(std::string_view url, bool allowLoopbackHTTP);

struct TransferProgress {
    // The expected length once known (called at most once), and every chunk.
    std::function<void(std::uint64_t)> expectedLength;
    std::function<void(std::uint64_t)> received;
};

// The body of a GET, at most `limit` bytes.
std::expected<std::string, Error> fetchText(const std::string& url, bool allowLoopbackHTTP, std::size_t limit);

// Downloads into `file`, at most `limit` bytes, reporting progress.
std::expected<void, Error> download(const std::string& url, const std::filesystem::path& file, bool allowLoopbackHTTP,
                                    std::uint64_t limit, const TransferProgress& progress);

}  // namespace tarnhollow::platform::updater
