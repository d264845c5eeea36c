// The errors of the updater stand-in: a domain, a code, a description and
// the error that caused it. Network failures carry the network domain and
// the codes of an unreachable network; the updater's own failures carry the
// updater domain. These codes are the only place the updater says why it
// failed; the core maps them onto its four failure kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnhollow::platform::updater {

struct Error {
    static constexpr std::string_view networkDomain = "tarnhollow.network";
    static constexpr std::string_view updaterDomain = "tarnhollow.updater";

    enum NetworkCode : std::int64_t {
        timedOut = -1001,
        badServerResponse = -1011,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        connectionLost = -1005,
        notConnected = -1009,
    };
    enum UpdaterCode : std::int64_t {
        insufficientSigning = 2,        // no signature, or no key to check it with
        noUpdate = 1001,
        runningFromDiskImage = 1003,    // the bundle's folder cannot take a replacement
        runningTranslocated = 1005,
        appcastParse = 1000,
        appcastFetch = 2001,            // the feed could not be fetched
        downloadFailed = 2002,
        unarchivingFailed = 3000,
        signatureFailed = 3001,
        validationFailed = 3002,        // the archive is not the size the feed says
        installationFailed = 4000,
        noWritePermission = 4012,
        insecureFeed = 5000,            // the feed or download is not https
        checkInProgress = 6000,
    };

    std::string domain;
    std::int64_t code = 0;
    std::string description;
    std::shared_ptr<const Error> underlying;

    static Error network(std::int64_t code, std::string description) {
        return {std::string(networkDomain), code, std::move(description), nullptr};
    }
    static Error updater(std::int64_t code, std::string description) {
        return {std::string(updaterDomain), code, std::move(description), nullptr};
    }
    Error causedBy(Error cause) const {
        Error copy = *this;
        copy.underlying = std::make_shared<const Error>(std::move(cause));
        return copy;
    }
};

}  // namespace tarnhollow::platform::updater
