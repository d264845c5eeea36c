/*
 * Sorts update errors into the few failures the core tells apart, gives failures and snooze
 * choices their names, and reads release notes into points and a first paragraph. An error is
 * judged together with the errors beneath it, by domain and code. Release notes take one of two
 * paths: text with HTML block tags is searched for list items and paragraphs, other text is read
 * line by line as simple Markdown. Both paths rest on the small text helpers at the top, which
 * keep no state and work on UTF-8 bytes, so offsets are byte offsets and not characters.
 */
#include "TarnhollowCore/Domain/Updates.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarnhollow::core {

namespace {

// Read in both directions, by `rawValue` and `updateFailureFromRawValue`, so a name written by one
// is understood by the other. A failure without a row here would be written as "other".
constexpr std::array<std::pair<UpdateFailure, std::string_view>, 4> failureNames{{
    {UpdateFailure::offline, "offline"},
    {UpdateFailure::location, "location"},
    {UpdateFailure::securityCheck, "securityCheck"},
    {UpdateFailure::other, "other"},
}};

// The error and its underlying errors, at most this many.
constexpr std::size_t chainLimit = 8;

// Codes mean something only within their domain, so `updateFailure` checks the domain before it
// asks this or the two tests below.
bool isOfflineCode(std::int64_t code) {
    using E = UpdateError;
    static constexpr std::array<std::int64_t, 8> codes{E::notConnected,        E::connectionLost, E::cannotFindHost,
                                                       E::cannotConnectToHost, E::timedOut,       E::dnsLookupFailed,
                                                       E::roamingOff,          E::dataNotAllowed};
    return std::ranges::find(codes, code) != codes.end();
}

bool isLocationCode(std::int64_t code) {
    return code == UpdateError::runningFromDiskImage || code == UpdateError::runningTranslocated ||
           code == UpdateError::noWritePermission;
}

bool isSecurityCode(std::int64_t code) {
    return code == UpdateError::insufficientSigning || code == UpdateError::signatureFailed ||
           code == UpdateError::validationFailed;
}

// --- UTF-8 helpers for the release-notes reader -------------------------

// Decodes the code point at `at`; `length` gets its byte count (1 for a
// byte that starts no valid sequence, which is then passed through as is).
char32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
    // `at` must lie inside the text, as the byte is read without a check.
    auto byte = static_cast<unsigned char>(text[at]);
    length = 1;
    if (byte < 0x80) return byte;
    std::size_t extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    // A stray continuation byte, or a sequence cut off by the end of the text, yields the
    // replacement character with `length` still 1, so callers keep moving forward one byte at a
    // time.
    if (extra == 0 || at + extra >= text.size()) return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. For 0xC3 0xA9 that is 3, then (3 << 6) | 0x29 = 0xE9, "é".
    char32_t value = byte & (0x3F >> extra);
    for (std::size_t i = 1; i <= extra; ++i) {
        auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        value = (value << 6) | (next & 0x3F);
    }
    length = extra + 1;
    return value;
}

bool isSpaceSeparator(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

bool isNewline(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

bool isSpaceOrTab(char32_t c) { return c == 0x09 || isSpaceSeparator(c); }

bool isWhitespaceOrNewline(char32_t c) { return isSpaceOrTab(c) || isNewline(c); }

// The ASCII white space of the patterns' "\s".
bool isPatternSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
    // This check also lets callers pass a position just past a "<" that ends the text. Letter case
    // is ignored for ASCII only.
    if (at + prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[at + i]) != lower(prefix[i])) return false;
    }
    return true;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from) {
    for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
        if (startsWithIgnoringCase(text, at, needle)) return at;
    }
    return std::string_view::npos;
}

std::string trimSpacesAndTabs(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = 0;
        if (!isSpaceOrTab(decode(text, start, length))) break;
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Step back to the start of the last code point.
        std::size_t begin = end - 1;
        while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
        std::size_t length = 0;
        // The length check stops the trimming at malformed bytes. A no-break space, 0xC2 0xA0, is
        // found by stepping back from 0xA0 to 0xC2, decodes to two bytes that reach `end`, and
        // goes as a whole.
        if (!isSpaceOrTab(decode(text, begin, length)) || begin + length != end) break;
        end = begin;
    }
    return std::string(text.substr(start, end - start));
}

// Pieces between white space and newlines, joined with single spaces.
std::string collapseWhitespace(std::string_view text) {
    std::string result;
    std::string piece;
    // Does nothing for an empty piece, so runs of white space count once and none is left at
    // either end: "  a \n b " becomes "a b".
    auto flush = [&] {
        if (piece.empty()) return;
        if (!result.empty()) result += ' ';
        result += piece;
        piece.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        char32_t c = decode(text, at, length);
        if (isWhitespaceOrNewline(c)) {
            flush();
        } else {
            piece.append(text.substr(at, length));
        }
        at += length;
    }
    flush();
    return result;
}

// `from` must not be empty, or the search would find it at the same place forever. Inserted text
// is not searched again within the same call.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t at = 0;
    while (true) {
        std::size_t found = text.find(from, at);
        if (found == std::string::npos) break;
        result.append(text, at, found - at);
        result.append(to);
        at = found + from.size();
    }
    result.append(text, at, std::string::npos);
    text = std::move(result);
}

// Every "<...>" with at least one character inside goes, leaving nothing.
std::string stripTags(std::string_view text) {
    std::string result;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '<') {
            std::size_t close = text.find('>', at + 1);
            if (close == std::string_view::npos) {
                result.append(text.substr(at));  // no later tag can close either
                break;
            }
            // "<>" fails this test and is copied as ordinary text, while "a<b>c" becomes "ac".
            if (close > at + 1) {
                at = close + 1;
                continue;
            }
        }
        result += text[at++];
    }
    return result;
}

std::string cleanElement(std::string_view inner) {
    // Tags go before the entities are decoded, so an escaped "&lt;b&gt;" stays in the text as
    // "<b>" and is not taken for a tag. White space is collapsed last, so that spaces from
    // "&nbsp;" merge with their neighbours.
    std::string text = stripTags(inner);
    replaceAll(text, "&amp;", "&");
    replaceAll(text, "&lt;", "<");
    replaceAll(text, "&gt;", ">");
    replaceAll(text, "&quot;", "\"");
    replaceAll(text, "&#39;", "'");
    replaceAll(text, "&nbsp;", " ");
    return collapseWhitespace(text);
}

// An opening p, li, ul or h1-h6 tag followed by white space or ">".
bool looksLikeHTML(std::string_view text) {
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::size_t nameEnd = 0;
        if (startsWithIgnoringCase(text, at + 1, "li") || startsWithIgnoringCase(text, at + 1, "ul")) {
            nameEnd = at + 3;
        } else if (startsWithIgnoringCase(text, at + 1, "p")) {
            nameEnd = at + 2;
        } else if (startsWithIgnoringCase(text, at + 1, "h") && at + 2 < text.size() && text[at + 2] >= '1' &&
                   text[at + 2] <= '6') {
            nameEnd = at + 3;
        } else {
            continue;
        }
        // The character after the name rules out longer names: "<pre>" begins like p and "<link>"
        // like li, but "r" and "n" follow.
        if (nameEnd < text.size() && (text[nameEnd] == '>' || isPatternSpace(text[nameEnd]))) return true;
    }
    return false;
}

// Links keep their text: "[text](target)" becomes "text".
std::string dropLinkTargets(std::string_view text) {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '[') {
            std::size_t close = text.find(']', at + 1);
            if (close == std::string_view::npos) break;  // no later link can close either
            // Brackets without a "(" right after them, or without a later ")", are no link. The
            // "[" is then copied and the scan goes on behind it.
            if (close + 1 < text.size() && text[close + 1] == '(') {
                std::size_t end = text.find(')', close + 2);
                if (end != std::string_view::npos) {
                    result.append(text.substr(at + 1, close - at - 1));
                    at = end + 1;
                    continue;
                }
            }
        }
        result += text[at++];
    }
    // Adds the tail left when the loop stopped at a "[" that nothing closes.
    if (at < text.size()) result.append(text.substr(at));
    return result;
}

bool isMarker(char c) { return c == '*' || c == '_'; }

bool endsEmphasis(std::string_view text, std::size_t at) {
    if (at >= text.size()) return true;
    char c = text[at];
    return isPatternSpace(c) || c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?';
}

// A word or phrase wrapped in single markers, at the start or after white
// space and before white space, punctuation or the end, loses the markers.
std::string dropSingleMarkers(std::string_view text) {
    std::string result;
    // The end of the wrapped phrase when a marker at `marker` opens one.
    auto closes = [&](std::size_t marker) -> std::size_t {
        if (marker >= text.size() || !isMarker(text[marker])) return std::string_view::npos;
        std::size_t end = marker + 1;
        while (end < text.size() && !isMarker(text[end])) ++end;
        // Refuses an empty phrase, a missing closing marker and a closing marker in the middle of
        // a word, so "_private_name" keeps its underscores.
        if (end == marker + 1 || end >= text.size() || !endsEmphasis(text, end + 1)) return std::string_view::npos;
        return end;
    };
    for (std::size_t at = 0; at < text.size();) {
        std::size_t marker = std::string_view::npos;
        std::size_t end = std::string_view::npos;
        if (at == 0 && (end = closes(0)) != std::string_view::npos) {
            marker = 0;
        } else if (isPatternSpace(text[at]) && (end = closes(at + 1)) != std::string_view::npos) {
            // The white space before the marker belongs to the sentence and is kept; only the
            // markers go.
            result += text[at];
            marker = at + 1;
        }
        if (marker == std::string_view::npos) {
            result += text[at++];
            continue;
        }
        result.append(text.substr(marker + 1, end - marker - 1));
        // Continues at the character after the closing marker, which may be the white space that
        // introduces the next phrase: "*a* *b*" becomes "a b".
        at = end + 1;
    }
    return result;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        char32_t c = decode(text, at, length);
        if (isNewline(c)) {
            lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is emptied before the next line
            // is gathered.
            line.clear();
        } else {
            line.append(text.substr(at, length));
        }
        at += length;
    }
    // The last line is added even when empty, so the result has at least one entry.
    lines.push_back(std::move(line));
    return lines;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += separator;
        result += parts[i];
    }
    return result;
}

}  // namespace

std::string_view rawValue(UpdateFailure failure) {
    for (const auto& [value, name] : failureNames) {
        if (value == failure) return name;
    }
    return "other";
}

std::optional<UpdateFailure> updateFailureFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : failureNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

UpdateFailure updateFailure(const UpdateError& error) {
    std::vector<const UpdateError*> chain;
    // Starts with the error itself and follows `underlying` inwards. The limit ends the walk
    // however long the chain is.
    for (const UpdateError* link = &error; link && chain.size() < chainLimit; link = link->underlying.get()) {
        chain.push_back(link);
    }
    // Network trouble anywhere in the chain wins over the updater's own codes: an updater error
    // caused by a time-out is reported as offline.
    for (const UpdateError* link : chain) {
        if (link->domain == UpdateError::networkDomain && isOfflineCode(link->code)) return UpdateFailure::offline;
    }
    std::vector<std::int64_t> codes;
    for (const UpdateError* link : chain) {
        if (link->domain == UpdateError::updaterDomain) codes.push_back(link->code);
    }
    // The order of the tests decides, not the depth in the chain: a location code further in still
    // comes before a security code further out.
    if (std::ranges::any_of(codes, isLocationCode)) return UpdateFailure::location;
    if (std::ranges::any_of(codes, isSecurityCode)) return UpdateFailure::securityCheck;
    return UpdateFailure::other;
}

std::string_view name(UpdateLater choice) {
    switch (choice) {
        case UpdateLater::afterNextSession: return "afterNextSession";
        case UpdateLater::tomorrowMorning: return "tomorrowMorning";
        case UpdateLater::inAWeek: return "inAWeek";
        // Leaves the switch for the final return, which also covers a value outside the listed
        // choices.
        case UpdateLater::tonight: break;
    }
    return "tonight";
}

std::vector<std::string> ReleaseNotes::elements(std::string_view tag, std::string_view html) {
    std::vector<std::string> result;
    // The ">" is left off so that tags with attributes match too. What follows the name is checked
    // below.
    const std::string opening = "<" + std::string(tag);
    const std::string closing = "</" + std::string(tag) + ">";
    std::size_t at = 0;
    while ((at = findIgnoringCase(html, opening, at)) != std::string_view::npos) {
        std::size_t after = at + opening.size();
        std::size_t contentStart = std::string_view::npos;
        if (after < html.size() && html[after] == '>') {
            contentStart = after + 1;
        } else if (after < html.size() && isPatternSpace(html[after])) {
            std::size_t close = html.find('>', after);
            if (close != std::string_view::npos) contentStart = close + 1;
        }
        // Either a longer tag name, such as "<link" when looking for li, or a tag that is not
        // closed. The search resumes one byte further on.
        if (contentStart == std::string_view::npos) {
            ++at;
            continue;
        }
        // An element runs to the first closing tag after its start, and the next search begins
        // behind that tag.
        std::size_t end = findIgnoringCase(html, closing, contentStart);
        if (end == std::string_view::npos) break;  // no later element can close either
        std::string cleaned = cleanElement(html.substr(contentStart, end - contentStart));
        if (!cleaned.empty()) result.push_back(std::move(cleaned));
        at = end + closing.size();
    }
    return result;
}

std::string ReleaseNotes::plain(std::string_view line) {
    // The order matters. Link targets go first, taking any markers inside them along, and double
    // markers go before single ones: "***a***" becomes "*a*" and then "a".
    std::string text = dropLinkTargets(line);
    replaceAll(text, "**", "");
    replaceAll(text, "__", "");
    replaceAll(text, "`", "");
    return trimSpacesAndTabs(dropSingleMarkers(text));
}

ReleaseNotes::ReleaseNotes(std::string_view text) {
    if (looksLikeHTML(text)) {
        points = elements("li", text);
        if (points.size() > limit) points.resize(limit);
        auto paragraphs = elements("p", text);
        // `elements` drops what is empty after cleaning, so this is the first paragraph that has
        // text.
        if (!paragraphs.empty()) firstParagraph = paragraphs.front();
        return;
    }

    std::vector<std::string> buffer;
    bool taken = false;
    std::string first;
    // Ends the paragraph gathered in `buffer`. Only the first one is kept, its lines joined with
    // spaces before the markup goes, so that a link or an emphasis may run across a line break.
    // Later paragraphs are just discarded.
    auto endParagraph = [&] {
        if (!taken && !buffer.empty()) {
            first = plain(join(buffer, " "));
            taken = true;
        }
        buffer.clear();
    };
    for (const std::string& line : splitLines(text)) {
        std::string trimmed = trimSpacesAndTabs(line);
        // Blank lines and headings both end a paragraph, and a heading's text is not used. Testing
        // for empty first makes `front()` valid.
        if (trimmed.empty() || trimmed.front() == '#') {
            endParagraph();
            continue;
        }
        // The space is part of the marker, so a line that starts with "**Bold**" remains paragraph
        // text.
        if (trimmed.starts_with("- ") || trimmed.starts_with("* ") || trimmed.starts_with("+ ")) {
            endParagraph();
            std::string point = plain(std::string_view(trimmed).substr(2));
            if (!point.empty()) points.push_back(std::move(point));
            continue;
        }
        // The indentation is looked for in `line`, as `trimmed` has lost it. "- Faster start"
        // followed by "  on old disks" gives the one point "Faster start on old disks". With a
        // paragraph open, an indented line belongs to that paragraph instead.
        if (!points.empty() && buffer.empty() && line.starts_with("  ")) {
            points.back() += " " + plain(trimmed);
            continue;
        }
        buffer.push_back(std::move(trimmed));
    }
    // The last paragraph may have no blank line after it.
    endParagraph();
    // Cut only after all lines are read. Cutting earlier would attach the continuation lines of a
    // dropped point to the last one kept.
    if (points.size() > limit) points.resize(limit);
    // A first paragraph that held nothing but markup is empty by now and is not stored.
    if (taken && !first.empty()) firstParagraph = std::move(first);
}

}  // namespace tarnhollow::core
