/*
 * Gives the engine's plain data its behaviour: it finds supported browsers by identifier, derives
 * lock prefixes from web addresses, words the problem sentences and hashes the value types.
 * Addresses pass through a chain: StartPage::withScope asks prefixFor, which uses webSite to tell
 * web addresses from others, and webSite rests on webParts. The browser rows are constants built
 * on first use, and BrowserApp::with hands out copies of them. No other state is kept, so the
 * functions can be called in any order.
 */
#include "TarnhollowEngine/Foundation/EngineTypes.h"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/URLComponents.h"
#include "TarnhollowEngine/Foundation/TextSupport.h"

namespace tarnhollow::engine {

std::string_view toText(BrowserFamily family) {
    switch (family) {
        case BrowserFamily::chromium: return "chromium";
        case BrowserFamily::safari: return "safari";
        case BrowserFamily::firefox: return "firefox";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. The std::hash below
    // goes through this function too, so such a value hashes like chromium.
    return "chromium";
}

std::optional<BrowserFamily> browserFamilyFromText(std::string_view text) {
    if (text == "chromium") return BrowserFamily::chromium;
    if (text == "safari") return BrowserFamily::safari;
    if (text == "firefox") return BrowserFamily::firefox;
    return std::nullopt;
}

// Function-local statics: built once, thread-safely, on first use.
const BrowserApp& BrowserApp::chrome() {
    static const BrowserApp row{"com.google.Chrome", "Chrome", "Google Chrome", BrowserFamily::chromium};
    return row;
}
const BrowserApp& BrowserApp::chromeBeta() {
    static const BrowserApp row{"com.google.Chrome.beta", "Chrome Beta", "Google Chrome Beta", BrowserFamily::chromium};
    return row;
}
const BrowserApp& BrowserApp::chromeDev() {
    static const BrowserApp row{"com.google.Chrome.dev", "Chrome Dev", "Google Chrome Dev", BrowserFamily::chromium};
    return row;
}
const BrowserApp& BrowserApp::chromeCanary() {
    static const BrowserApp row{"com.google.Chrome.canary", "Chrome Canary", "Google Chrome Canary",
                                BrowserFamily::chromium};
    return row;
}
const BrowserApp& BrowserApp::safari() {
    static const BrowserApp row{"com.apple.Safari", "Safari", "Safari", BrowserFamily::safari};
    return row;
}
const BrowserApp& BrowserApp::safariPreview() {
    static const BrowserApp row{"com.apple.SafariTechnologyPreview", "Safari Technology Preview",
                                "Safari Technology Preview", BrowserFamily::safari};
    return row;
}
const BrowserApp& BrowserApp::firefox() {
    static const BrowserApp row{"org.mozilla.firefox", "Firefox", "Firefox", BrowserFamily::firefox};
    return row;
}
const BrowserApp& BrowserApp::firefoxDeveloper() {
    static const BrowserApp row{"org.mozilla.firefoxdeveloperedition", "Firefox Developer Edition",
                                "Firefox Developer Edition", BrowserFamily::firefox};
    return row;
}
const BrowserApp& BrowserApp::firefoxNightly() {
    static const BrowserApp row{"org.mozilla.nightly", "Firefox Nightly", "Firefox Nightly", BrowserFamily::firefox};
    return row;
}

const std::vector<BrowserApp>& BrowserApp::all() {
    // The rows are copied from the accessors, whose own statics are built as they are called here,
    // so no initialisation order between them has to be arranged.
    static const std::vector<BrowserApp> rows{chrome(),       chromeBeta(),       chromeDev(),
                                              chromeCanary(), safari(),           safariPreview(),
                                              firefox(),      firefoxDeveloper(), firefoxNightly()};
    return rows;
}

std::optional<BrowserApp> BrowserApp::with(const std::optional<std::string>& bundleID) {
    if (!bundleID) return std::nullopt;
    for (const auto& row : all()) {
        // Whole identifiers are compared, so "com.google.Chrome" cannot catch
        // "com.google.Chrome.beta". An absent or unknown identifier gives no browser.
        if (row.bundleID == *bundleID) return row;
    }
    return std::nullopt;
}

BrowserLock BrowserLock::wholeWindow(BrowserApp browser, Pid pid, std::string windowID) {
    // The empty page list is what isWholeWindow() tests.
    return BrowserLock{std::move(browser), pid, std::move(windowID), {}};
}

StartPage StartPage::withScope(std::string url, Scope scope, std::optional<std::string> name) {
    // The prefix has to be worked out before `url` is moved into the result, because prefixFor
    // still reads the string.
    std::string prefix = prefixFor(scope, url);
    return StartPage{std::move(url), std::move(prefix), scope, std::move(name)};
}

std::optional<WebParts> webParts(std::string_view url) {
    const std::string lower = text::asciiLowercased(url);
    std::string_view rest = lower;
    if (rest.starts_with("https://")) {
        rest.remove_prefix(8);
    } else if (rest.starts_with("http://")) {
        rest.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    // With no separator the search returns npos, and the clamp to the size leaves `rest` empty
    // where substr(npos) would throw. "example.com:8080/a?b" is cut at 16, into "example.com:8080"
    // and "/a?b".
    const auto cut = std::min(rest.find_first_of("/?#"), rest.size());
    return WebParts{std::string(rest.substr(0, cut)), std::string(rest.substr(cut))};
}

std::optional<std::string> webSite(std::string_view url) {
    auto parts = webParts(url);
    if (!parts || parts->host.empty()) return std::nullopt;
    if (parts->host.starts_with("www.")) parts->host.erase(0, 4);
    return std::move(parts->host);
}

std::string prefixFor(StartPage::Scope scope, std::string_view url) {
    const std::string base(url.substr(0, url.find('#')));
    // The site itself is not used, only whether there is one. Without it, or when parsing below
    // fails, the scope is ignored and the address up to its "#" is the prefix.
    if (!webSite(url)) return base;
    const auto parts = platform::foundation::URLComponents::parse(base);
    if (!parts || !parts->scheme) return base;
    const auto host = parts->host();
    if (!host || host->empty()) return base;

    std::string root = *parts->scheme + "://" + *host;
    if (parts->port) root += ":" + std::to_string(*parts->port);
    root += "/";

    switch (scope) {
        // The page scope keeps the address as it was given, query included; the two wider scopes
        // are rebuilt from the parsed parts and drop the query.
        case StartPage::Scope::page: return base;
        case StartPage::Scope::site: return root;
        case StartPage::Scope::section: break;
    }
    const auto pieces = platform::foundation::text::splitDroppingEmpty(parts->percentEncodedPath, '/');
    // A path of one piece, such as "/intro", lies directly in the root, so its section is the
    // whole site.
    if (pieces.size() < 2) return root;
    std::string section = root;
    // Leaves out the last piece, the page itself. "/docs/guide/intro" has three pieces, so the
    // loop adds "docs/" and "guide/", and the prefix ends in "/docs/guide/".
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        section += pieces[i];
        section += "/";
    }
    return section;
}

// Returns a reference into the variant, valid only while this target lives and `value` is not
// reassigned. The visitor has one overload per alternative, so a new kind of target will not
// compile until it is handled here; browser() below would silently report none for it.
const std::string& EngineTarget::bundleID() const {
    struct Visitor {
        const std::string& operator()(const App& app) const { return app.bundleID; }
        const std::string& operator()(const BrowserTab& tab) const { return tab.lock.browser.bundleID; }
        const std::string& operator()(const BrowserFront& front) const { return front.browser.bundleID; }
    };
    return std::visit(Visitor{}, value);
}

std::optional<BrowserApp> EngineTarget::browser() const {
    if (const auto* tab = std::get_if<BrowserTab>(&value)) return tab->lock.browser;
    if (const auto* front = std::get_if<BrowserFront>(&value)) return front->browser;
    return std::nullopt;
}

EngineConfig EngineConfig::withTarget(EngineTarget target, std::set<std::string> allowed, bool dryRun,
                                      std::optional<Pid> browserPID, std::optional<std::string> relaunchAfterCrash) {
    EngineConfig config;
    // This one entry meets the precondition of target(), which reads the front of the list.
    config.targets.push_back(std::move(target));
    config.allowed = std::move(allowed);
    config.dryRun = dryRun;
    config.browserPID = browserPID;
    config.relaunchAfterCrash = std::move(relaunchAfterCrash);
    return config;
}

// The caller supplies the app's name, since a problem doesn't carry it. `site` is read only for
// browserPageKeptLeaving.
std::string EngineProblem::text(std::string_view appName) const {
    switch (kind) {
        case Kind::browserPageKeptLeaving:
            return fmt::format("{} kept sending the page away, so Tarnhollow hid {} to keep the lock.", site, appName);
        case Kind::targetReopening: return fmt::format("{} was closed. Opening it again\u2026", appName);
        case Kind::targetKeepsClosing:
            return fmt::format("{} keeps closing, so Tarnhollow stopped reopening it.", appName);
        case Kind::browserNotAllowed:
            return fmt::format(
                "{} is hidden because Tarnhollow isn\u2019t allowed to control it. End the session, then allow it in "
                "System Settings \u203A Privacy & Security \u203A Automation.",
                appName);
        case Kind::browserNotResponding:
            return fmt::format("{} isn\u2019t responding. It stays hidden until it does.", appName);
        case Kind::browserSafetyStop:
            return fmt::format(
                "Tarnhollow stopped trying to show {} (it kept closing or quitting), so {} stays hidden for the rest "
                "of "
                "the session.",
                appName, appName);
    }
    // Each enumerator returns above, so this empty text is left for a value outside the enum.
    return {};
}

std::string tabWindowID(std::string_view bundleID, std::size_t index) { return fmt::format("{}/{}", bundleID, index); }

}  // namespace tarnhollow::engine

std::size_t std::hash<tarnhollow::engine::BrowserFamily>::operator()(
    tarnhollow::engine::BrowserFamily family) const noexcept {
    return std::hash<std::string_view>{}(tarnhollow::engine::toText(family));
}

std::size_t std::hash<tarnhollow::engine::BrowserApp>::operator()(
    const tarnhollow::engine::BrowserApp& app) const noexcept {
    std::size_t seed = std::hash<std::string>{}(app.bundleID);
    // Each step depends on the seed so far, so the order of the fields counts. A plain XOR would
    // cancel `name` against `fullName` in rows where they are equal, such as Safari and Firefox.
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::string>{}(app.name));
    mix(std::hash<std::string>{}(app.fullName));
    // The mixed fields are the ones the defaulted operator== compares, so equal rows hash alike. A
    // field that equality ignored must not be mixed in.
    mix(std::hash<tarnhollow::engine::BrowserFamily>{}(app.family));
    return seed;
}

std::size_t std::hash<tarnhollow::engine::StartPage::Scope>::operator()(
    tarnhollow::engine::StartPage::Scope scope) const noexcept {
    return static_cast<std::size_t>(scope);
}
