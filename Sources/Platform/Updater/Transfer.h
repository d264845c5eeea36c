// Fetching the feed and the archive over HTTP with libcurl. Only https is
// spoken, except plain http to a loopback host (127.0.0.1, ::1, localhost)
// when the caller allows it, which only tests do; redirects are followed
// under the same rule. Servers are checked against the system's
// certificates, or against the ones the caller names instead. Failures come back as updater errors, network
// failures with the network domain's codes. A whole transfer is bounded in
// time as well as in size (a server that trickles its answer would otherwise
// hold a worker, and quitting waits for the workers), and ends early when its
// stop flag is set.
#pragma once

#include <atomic>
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
// loopback host when `allowLoopbackHTTP`; never one with user information
// ("https://name:password@host").
bool isAllowedAddress(std::string_view url, bool allowLoopbackHTTP);
// Whether the address names a user (and maybe a password) before its host.
bool carriesUserInformation(std::string_view url);

struct TransferProgress {
    // The expected length once known (called at most once), and every chunk.
    std::function<void(std::uint64_t)> expectedLength;
    std::function<void(std::uint64_t)> received;
};

// How much and how long one transfer may take, and whom it trusts.
struct TransferBounds {
    std::uint64_t bytes = 0;
    double seconds = 60;
    // Set from another thread: the transfer ends as failed.
    const std::atomic<bool>* stop = nullptr;
    // A PEM file of the certificates an https server must chain to, in place
    // of the system's; empty: the system's.
    std::filesystem::path certificates = {};
};

// The body of a GET, within `bounds`.
std::expected<std::string, Error> fetchText(const std::string& url, bool allowLoopbackHTTP, TransferBounds bounds);

// Downloads into `file` within `bounds`, reporting progress.
std::expected<void, Error> download(const std::string& url, const std::filesystem::path& file, bool allowLoopbackHTTP,
                                    TransferBounds bounds, const TransferProgress& progress);

}  // namespace tarnhollow::platform::updater
