// An error as the update engine reports it: a domain, a code, a description
// and the error that caused it. Network failures carry the network domain and
// the codes of an unreachable network; the update engine's own failures carry
// the updater domain. The updater raises these and the core reads the chain
// (to tell why a check or an update failed), so both take the codes from here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarnhollow::platform::foundation {

struct UpdateError {
    static constexpr std::string_view networkDomain = "tarnhollow.network";
    static constexpr std::string_view updaterDomain = "tarnhollow.updater";

    // Network codes; all but badServerResponse mean the network could not be
    // reached.
    enum NetworkCode : std::int64_t {
        timedOut = -1001,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        connectionLost = -1005,
        dnsLookupFailed = -1006,
        notConnected = -1009,
        badServerResponse = -1011,
        roamingOff = -1018,
        dataNotAllowed = -1020,
    };
    // Update engine codes.
    enum UpdaterCode : std::int64_t {
        insufficientSigning = 2,  // no signature, or no key to check it with
        appcastParse = 1000,
        noUpdate = 1001,
        runningFromDiskImage = 1003,  // the bundle's folder cannot take a replacement
        runningTranslocated = 1005,
        appcastFetch = 2001,  // the feed could not be fetched
        downloadFailed = 2002,
        unarchivingFailed = 3000,
        signatureFailed = 3001,
        validationFailed = 3002,  // the archive is not the size the feed says
        installationFailed = 4000,
        noWritePermission = 4012,
        insecureFeed = 5000,  // the feed or download is not https
        checkInProgress = 6000,
    };

    std::string domain;
    std::int64_t code = 0;
    std::string description;
    std::shared_ptr<const UpdateError> underlying;

    static UpdateError network(std::int64_t code, std::string description) {
        return {std::string(networkDomain), code, std::move(description), nullptr};
    }
    static UpdateError updater(std::int64_t code, std::string description) {
        return {std::string(updaterDomain), code, std::move(description), nullptr};
    }
    UpdateError causedBy(UpdateError cause) const {
        UpdateError copy = *this;
        copy.underlying = std::make_shared<const UpdateError>(std::move(cause));
        return copy;
    }
};

}  // namespace tarnhollow::platform::foundation
