#pragma once
// Fixed lists of bundle identifiers: the essential system processes a session
// never hides (Essentials), and the system-interface processes whose windows
// the masking step spares (SystemUI). Identifiers are compared exactly and
// prefixes by a plain, case-sensitive prefix test.

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarnhollow::engine {

struct Essentials {
    static const std::set<std::string>& bundleIDs();
    static const std::vector<std::string>& bundlePrefixes();
    // In the set or beginning with one of the prefixes; false when absent.
    // (An app is essential only when its code is also signed by Apple.)
    static bool contains(const std::optional<std::string>& bundleID);
};

struct SystemUI {
    static const std::set<std::string>& bundleIDs();
    static const std::vector<std::string>& bundlePrefixes();
};

}  // namespace tarnhollow::engine
