/*
 * Turns the texts returned by the Safari scripts into typed values. Fields are separated by '|'
 * and lists inside a field by commas; the last field, an address, takes the rest of the text, so a
 * '|' inside it does no harm. The number of fields and a few required values decide whether a
 * reply is accepted, while unreadable optional values fall back to a default or are dropped. The
 * window baseline is different: it is JSON, and one bad entry rejects all of it.
 */
#include "TarnhollowEngine/Browsers/SafariReply.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/URLComponents.h"

namespace tarnhollow::engine {

namespace {

// Splits at `separator` into at most `limit` parts, keeping empty parts; the
// last part keeps any further separators.
std::vector<std::string> splitAtMost(std::string_view text, char separator, std::size_t limit) {
    std::vector<std::string> parts;
    // One slot stays reserved for the remainder: with limit 3, "a|b|c|d" becomes "a", "b" and
    // "c|d". Empty text still gives one empty part.
    while (parts.size() + 1 < limit) {
        const auto at = text.find(separator);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    parts.emplace_back(text);
    return parts;
}

std::vector<std::string> splitKeepingEmpty(std::string_view text, char separator) {
    return splitAtMost(text, separator, std::string_view::npos);
}

// The parts between commas that are not empty: a run of commas costs nothing.
std::vector<std::string> listOf(std::string_view text) {
    std::vector<std::string> result;
    while (!text.empty()) {
        const auto at = std::min(text.find(','), text.size());
        if (at > 0) result.emplace_back(text.substr(0, at));
        // Without a comma `at` is the text's size, and removing more than that from a string_view
        // is undefined, hence the second min.
        text.remove_prefix(std::min(at + 1, text.size()));
    }
    return result;
}

// The whole text must be a number: "12a", "" and an overflowing value give none. from_chars takes
// no leading plus, so it is dropped first.
std::optional<std::int64_t> integer(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Splits before decoding, so a comma encoded as %2C stays inside its address. Empty text means no
// addresses, not one empty address; a part that can't be decoded is kept as it came, so the others
// keep their positions.
std::vector<std::string> addressesOf(std::string_view text) {
    std::vector<std::string> result;
    if (text.empty()) return result;
    for (auto& part : splitKeepingEmpty(text, ',')) {
        auto decoded = platform::foundation::percentDecoded(part);
        result.push_back(decoded ? std::move(*decoded) : std::move(part));
    }
    return result;
}

}  // namespace

std::optional<SafariReply> SafariReply::parse(std::string_view text) {
    const auto parts = splitAtMost(text, '|', 15);
    if (parts.size() != 15) return std::nullopt;
    const auto tabCount = integer(parts[2]);
    if (parts[0].empty() || parts[1].empty() || !tabCount) return std::nullopt;

    SafariReply reply;
    reply.status = parts[0];
    reply.windowID = parts[1];
    reply.tabCount = *tabCount;
    reply.minimized = listOf(parts[3]);
    reply.others = listOf(parts[4]);
    // Empty entries are kept because the position stands for the page: "a,,c" must stay three
    // entries.
    reply.signatures = splitKeepingEmpty(parts[5], ',');
    std::vector<double> numbers;
    for (const auto& entry : listOf(parts[6])) {
        if (auto value = number(entry)) numbers.push_back(*value);
    }
    // Entries that aren't numbers were dropped above, so "0,x,800,600" leaves three values and no
    // frame rather than a shifted one.
    if (numbers.size() == 4 && numbers[2] > 0 && numbers[3] > 0) {
        reply.frame = Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
    }
    reply.front = integer(parts[7]).value_or(-1);
    reply.pageURLs = addressesOf(parts[8]);
    reply.sentBack = addressesOf(parts[9]);
    reply.adopted = listOf(parts[10]);
    reply.frontWindow = parts[11];
    reply.allWindows = listOf(parts[12]);
    for (const auto& entry : listOf(parts[13])) {
        if (auto value = integer(entry)) reply.resetPages.push_back(*value);
    }
    reply.url = parts[14];
    return reply;
}

std::optional<SafariReply::Opened> SafariReply::parseOpen(std::string_view text) {
    auto parts = splitAtMost(text, '|', 3);
    if (parts.size() != 3 || parts[0].empty()) return std::nullopt;
    return Opened{std::move(parts[0]), splitKeepingEmpty(parts[1], ','), std::move(parts[2])};
}

std::optional<SafariReply::Captured> SafariReply::parseCapture(std::string_view text) {
    auto parts = splitAtMost(text, '|', 2);
    if (parts.size() != 2 || parts[0].empty()) return std::nullopt;
    return Captured{std::move(parts[0]), std::move(parts[1])};
}

// An empty array gives a baseline with no windows, which is not the same answer as none.
std::optional<SafariReply::Baseline> SafariReply::Baseline::parse(std::string_view text) {
    const auto parsed = platform::foundation::json::parse(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const nlohmann::json& json = *parsed;
    const auto windows = json.find("windows");
    if (windows == json.end() || !windows->is_array()) return std::nullopt;
    Baseline baseline;
    for (const auto& entry : *windows) {
        if (!entry.is_object()) return std::nullopt;
        const auto id = entry.find("id");
        const auto minimized = entry.find("minimized");
        if (id == entry.end() || !id->is_string() || minimized == entry.end() || !minimized->is_boolean()) {
            return std::nullopt;
        }
        baseline.windows.push_back({id->get<std::string>(), minimized->get<bool>()});
    }
    return baseline;
}

std::string unloggedReply(std::string_view text) {
    return fmt::format("({} bytes; not logged: it holds your tab addresses)", text.size());
}

}  // namespace tarnhollow::engine
