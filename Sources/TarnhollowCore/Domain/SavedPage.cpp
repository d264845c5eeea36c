/*
 * Turns typed text into saved pages and works out which addresses a page covers. SavedPage::parse
 * completes and normalizes the text, then decides between a whole site and a single page. The free
 * function prefix cuts an address down to the leading part its scope stands for, and the URLText
 * helpers produce the short forms. JSON and the hash both use the url and the number of the scope.
 */
#include "TarnhollowCore/Domain/SavedPage.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Hash.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/URLComponents.h"

namespace tarnhollow::core {
namespace {

using platform::foundation::URLComponents;

// ASCII-only case folding: the prefixes tested are ASCII, and a full Unicode
// lower-casing could change byte lengths that the cuts below rely on.
bool startsWithIgnoringASCIICase(std::string_view text, std::string_view prefix) {
    // Only the text is folded, so the prefix has to be passed in lower case.
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string lowerASCII(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A host the rules can use: present and not empty.
std::optional<std::string> usableHost(const URLComponents& components) {
    auto host = components.host();
    if (!host || host->empty()) return std::nullopt;
    return host;
}

// The scheme is dereferenced unchecked, so callers must have made sure it is present. The closing
// slash ends the host: without it, the prefix for example.com would also match example.community.
// A port is kept, so the same host on another port is a different site.
std::string sitePrefix(const URLComponents& components, const std::string& host) {
    std::string out = *components.scheme + "://" + host;
    if (components.port) out += ":" + std::to_string(*components.port);
    return out + "/";
}

std::string sectionPrefix(const URLComponents& components, const std::string& host) {
    // Drops the last piece of the path: /docs/guide/intro gives /docs/guide/, while /docs has no
    // enclosing section and falls back to the whole site. The path stays percent-encoded, so an
    // encoded slash inside a piece does not split it.
    const auto pieces = platform::foundation::text::splitDroppingEmpty(components.percentEncodedPath, '/');
    std::string out = sitePrefix(components, host);
    if (pieces.size() < 2) return out;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        out += pieces[i];
        out += "/";
    }
    return out;
}

std::string dropWWW(std::string host) {
    // Matches lower case only, which fits saved pages because parse lowers their host.
    if (host.starts_with("www.")) host.erase(0, 4);
    return host;
}

}  // namespace

std::optional<Scope> scopeFromRawValue(std::int64_t raw) {
    // Checked before the cast, which would otherwise accept numbers that no case of Scope handles.
    // The upper bound has to move when a scope is added.
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<Scope>(raw);
}

std::string prefix(Scope scope, std::string_view address) {
    // Without a '#', find returns npos and substr takes the whole address.
    std::string base(address.substr(0, address.find('#')));
    // What cannot be taken apart as a web address comes back whole, without its fragment, so a
    // failure here never widens the scope to a site or section.
    if (!URLText::isWeb(address)) return base;
    auto components = URLComponents::parse(base);
    if (!components || !components->scheme) return base;
    auto host = usableHost(*components);
    if (!host) return base;
    switch (scope) {
        case Scope::page: return base;
        case Scope::site: return sitePrefix(*components, *host);
        case Scope::section: return sectionPrefix(*components, *host);
    }
    return base;
}

void to_json(nlohmann::json& json, const Scope& scope) { json = rawValue(scope); }

void from_json(const nlohmann::json& json, Scope& scope) {
    // Refuses 1.0 and "1" alike; the range is checked afterwards by scopeFromRawValue.
    if (!json.is_number_integer()) throw nlohmann::json::type_error::create(302, "scope must be an integer", &json);
    auto found = scopeFromRawValue(platform::foundation::json::wholeNumberOrThrow<std::int64_t>(json, "scope"));
    if (!found) throw nlohmann::json::other_error::create(501, "no scope has the number " + json.dump(), &json);
    scope = *found;
}

bool URLText::isWeb(std::string_view text) {
    return startsWithIgnoringASCIICase(text, "https://") || startsWithIgnoringASCIICase(text, "http://");
}

std::string URLText::host(std::string_view address) {
    auto components = URLComponents::parse(address);
    if (!components) return {};
    auto host = usableHost(*components);
    return host ? dropWWW(*host) : std::string{};
}

std::string URLText::display(std::string_view address) {
    std::string_view rest = address;
    if (startsWithIgnoringASCIICase(rest, "https://")) rest.remove_prefix(8);
    if (startsWithIgnoringASCIICase(rest, "http://")) rest.remove_prefix(7);
    if (rest.starts_with("www.")) rest.remove_prefix(4);
    // The slash goes only when it is the single one left: "example.com/" becomes "example.com",
    // but "example.com/docs/" keeps its ending.
    if (rest.ends_with('/') && std::count(rest.begin(), rest.end(), '/') == 1) rest.remove_suffix(1);
    return std::string(rest);
}

std::string URLText::path(std::string_view address) {
    auto components = URLComponents::parse(address);
    if (!components) return {};
    auto path = components->path();
    // An address that parses but has no path counts as the root, while one that does not parse
    // gave an empty string above, so the two can be told apart.
    return path.empty() ? "/" : path;
}

std::optional<SavedPage> SavedPage::parse(std::string_view typed) {
    std::string text = platform::foundation::text::trimmingWhitespace(typed);
    if (!URLText::isWeb(text)) text = "https://" + text;
    auto components = URLComponents::parse(text);
    if (!components || !components->scheme) return std::nullopt;
    auto host = usableHost(*components);
    if (!host) return std::nullopt;
    // A site name needs an inner dot: a bare machine name or a stray dot at
    // either end is a typing slip, not a page.
    std::string lowered = lowerASCII(*host);
    // front and back need a host that is not empty, which usableHost has ensured. "localhost",
    // ".example.com" and "example.com." are refused.
    if (lowered.find('.') == std::string::npos || lowered.front() == '.' || lowered.back() == '.') {
        return std::nullopt;
    }
    components->scheme = lowerASCII(*components->scheme);
    components->percentEncodedHost = lowerASCII(*components->percentEncodedHost);
    std::string address = components->string().value_or(text);

    bool bareSite = (components->percentEncodedPath.empty() || components->percentEncodedPath == "/") &&
                    !components->percentEncodedQuery && !components->percentEncodedFragment;
    if (bareSite) return SavedPage{core::prefix(Scope::site, address), Scope::site};
    return SavedPage{address, Scope::page};
}

std::string SavedPage::display() const {
    std::string shown = URLText::host(url);
    if (scope == Scope::site) return shown;
    // The query is not shown, so two pages that differ only there look the same in a list.
    if (auto components = URLComponents::parse(url)) shown += components->path();
    return shown;
}

std::string SavedPage::prefix() const { return core::prefix(scope, url); }

void to_json(nlohmann::json& json, const SavedPage& page) {
    json = nlohmann::json::object();
    json["url"] = page.url;
    json["scope"] = page.scope;
}

void from_json(const nlohmann::json& json, SavedPage& page) {
    // at throws when a key is missing: both parts are required and neither has a fallback.
    page.url = json.at("url").get<std::string>();
    page.scope = json.at("scope").get<Scope>();
}

}  // namespace tarnhollow::core

std::size_t std::hash<tarnhollow::core::SavedPage>::operator()(const tarnhollow::core::SavedPage& page) const noexcept {
    // Equal pages must hash alike, so a member may join the hash only if equality compares it too.
    return tarnhollow::platform::foundation::hashValues(page.url, tarnhollow::core::rawValue(page.scope));
}
