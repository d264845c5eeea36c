// The update feed: an RSS document whose items each describe one version.
// An item carries its build version and display version, a description
// (release notes), whether it is critical or only for information (then it
// names a page instead of an archive), an information link, and an
// enclosure: the archive's address, its length in bytes and its Ed25519
// signature (base64). Elements of the updater's own namespace are matched by
// their local name ("version", "shortVersionString", "criticalUpdate",
// "informationalUpdate", and the enclosure attribute "edSignature"), so any
// prefix bound to it reads the same.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Updater/UpdaterError.h"

namespace tarnhollow::platform::updater {

struct AppcastItem {
    std::string version;         // the build version compared against the running one
    std::string displayVersion;  // shown to the user; the build version when absent
    std::optional<std::string> description;
    std::optional<std::string> infoURL;
    bool critical = false;
    bool informationOnly = false;
    std::string archiveURL;
    std::optional<std::uint64_t> length;
    std::optional<std::string> edSignature;

    friend bool operator==(const AppcastItem&, const AppcastItem&) = default;
};

// The items of a feed, in document order. A feed that is not well-formed
// XML, or has no channel, fails; an item without a version, or without an
// archive while not information-only, is left out.
std::expected<std::vector<AppcastItem>, Error> parseAppcast(std::string_view xml);

// Compares dotted versions part by part as numbers ("1.10" > "1.9");
// non-numeric parts compare as text. Negative, zero or positive.
int compareVersions(std::string_view a, std::string_view b);

// The newest item newer than `current`, if any.
std::optional<AppcastItem> bestItem(const std::vector<AppcastItem>& items, std::string_view current);

}  // namespace tarnhollow::platform::updater
