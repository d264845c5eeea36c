/*
 * Writes answers as single JSON lines and reads them back. General answers pass through a JSON
 * document, while window lists are appended piece by piece to a buffer and read by a SAX reader
 * that fills records as the values arrive. Rows carry no names, so the writer and the reader must
 * agree on the order of the values. answerID relies on the writers putting the id first, without
 * spaces, so those must change together too.
 */
#include "Platform/Desktop/Protocol.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::platform::desktop::protocol {

using nlohmann::json;

namespace {

// Indent -1 keeps the text on one line, as the line framing needs. Invalid UTF-8 is replaced
// instead of making dump throw.
std::string dumpText(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Whole numbers, which geometry mostly is, take the cheap integer path.
// Non-finite numbers have no JSON form; a window never has one.
void appendText(fmt::memory_buffer& out, std::string_view text) { out.append(text.data(), text.data() + text.size()); }

void appendInteger(fmt::memory_buffer& out, std::int64_t value) {
    fmt::format_int text(value);
    out.append(text.data(), text.data() + text.size());
}

void appendNumber(fmt::memory_buffer& out, double value) {
    // Writing 0 keeps the line valid JSON and keeps the later values of the row in their places.
    if (!std::isfinite(value)) {
        out.push_back('0');
        return;
    }
    // Below 1e15 a whole double is exact and fits an int64, so the cast loses nothing: 812.0 is
    // written as 812, while 0.5 takes the general path below.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        appendInteger(out, static_cast<std::int64_t>(value));
        return;
    }
    fmt::format_to(std::back_inserter(out), "{}", value);
}

// A JSON string; the text is valid UTF-8 (it arrived as JSON), so only quotes,
// backslashes and control characters need escaping.
void appendString(fmt::memory_buffer& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            fmt::format_to(std::back_inserter(out), "\\u{:04x}", byte);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// Reads a window-list answer straight into records.
class WindowListReader final : public nlohmann::json_sax<json> {
public:
    std::vector<WindowInfo> windows;
    std::vector<Display> displays;
    // Stays empty when the answer has no top-level boolean "ok"; the read functions then call the
    // line unreadable.
    std::optional<bool> ok;
    std::string error;

    // A null doesn't advance field_, so a window row of ten values with one null counts nine and
    // end_array drops it.
    bool null() override { return true; }
    bool boolean(bool value) override {
        if (inRow()) {
            // Only index 8 is stored, but a boolean at another index still counts, so the values
            // after it keep their places.
            if (field_ == 8) row_.onScreen = value;
            ++field_;
        } else if (depth_ == 1 && key_ == "ok") {
            ok = value;
        }
        return true;
    }
    // The parser picks a callback by the number's form: 8 is unsigned, -8 is integer, 8.5 is
    // float. All three pass on a double for geometry and a whole number for ids, so a width may
    // arrive in any form.
    bool number_integer(number_integer_t value) override { return number(static_cast<double>(value), value); }
    bool number_unsigned(number_unsigned_t value) override {
        return number(static_cast<double>(value), static_cast<std::int64_t>(value));
    }
    bool number_float(number_float_t value, const string_t&) override {
        return number(value, static_cast<std::int64_t>(value));
    }
    bool string(string_t& value) override {
        if (inRow()) {
            if (field_ == 9) row_.title = std::move(value);
            ++field_;
        } else if (depth_ == 1 && key_ == "error") {
            error = std::move(value);
        }
        return true;
    }
    bool binary(binary_t&) override { return true; }
    // Nesting past the shared limit stops the read: no answer of ours is
    // that deep.
    bool start_object(std::size_t) override { return ++depth_ <= static_cast<int>(foundation::json::maxDepth); }
    bool key(string_t& value) override {
        // Names inside nested objects are ignored, so key_ still holds the top-level name when its
        // array opens.
        if (depth_ == 1) key_ = value;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (++depth_ > static_cast<int>(foundation::json::maxDepth)) {
            return false;
        }
        // The answer object is depth 1, its "result" or "displays" array depth 2, and each row in
        // that array depth 3.
        if (depth_ == 2 && key_ == "result") {
            inResult_ = true;
        } else if (depth_ == 2 && key_ == "displays") {
            inDisplays_ = true;
        } else if (depth_ == 3 && (inResult_ || inDisplays_)) {
            // Starting from fresh records keeps a value of the wrong type from leaving the
            // previous row's value in place.
            row_ = WindowInfo{};
            display_ = Display{};
            field_ = 0;
        }
        return true;
    }
    bool end_array() override {
        // Rows with fewer than ten values, or five for a display, are dropped without failing the
        // read. Longer rows are kept and their extra values ignored.
        if (depth_ == 3 && inResult_ && field_ >= 10) {
            windows.push_back(std::move(row_));
        } else if (depth_ == 3 && inDisplays_ && field_ >= 5) {
            displays.push_back(display_);
        } else if (depth_ == 2) {
            // Without this, rows of a later top-level array would be taken for windows or
            // displays.
            inResult_ = false;
            inDisplays_ = false;
        }
        --depth_;
        return true;
    }
    // Returning false makes sax_parse report failure by its result, without an exception.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool inRow() const { return inResult_ && depth_ == 3; }

    // Stores a number by its position in the current row. Numbers outside rows, such as the
    // answer's id, are accepted and ignored.
    bool number(double value, std::int64_t whole) {
        if (inDisplays_ && depth_ == 3) {
            switch (field_) {
                case 0: display_.id = static_cast<DisplayID>(whole); break;
                case 1: display_.bounds.x = value; break;
                case 2: display_.bounds.y = value; break;
                case 3: display_.bounds.width = value; break;
                case 4: display_.bounds.height = value; break;
                default: break;
            }
            ++field_;
            return true;
        }
        if (!inRow()) {
            return true;
        }
        switch (field_) {
            case 0: row_.number = static_cast<WindowNumber>(whole); break;
            case 1: row_.pid = static_cast<Pid>(whole); break;
            case 2: row_.level = whole; break;
            case 3: row_.bounds.x = value; break;
            case 4: row_.bounds.y = value; break;
            case 5: row_.bounds.width = value; break;
            case 6: row_.bounds.height = value; break;
            case 7: row_.alpha = value; break;
            default: break;
        }
        ++field_;
        return true;
    }

    // Counts open objects and arrays together.
    int depth_ = 0;
    std::string key_;
    bool inResult_ = false;
    bool inDisplays_ = false;
    // Index of the next value in the current row.
    int field_ = 0;
    WindowInfo row_;
    Display display_;
};

}  // namespace

// The line is joined by hand so that the id comes first, as answerID needs.
std::string answerLine(const json& id, const json& result) {
    return "{\"id\":" + dumpText(id) + ",\"ok\":true,\"result\":" + dumpText(result) + "}";
}

// Dumping a json object here would sort its keys and put "error" ahead of "id", which answerID
// would not recognise.
std::string failureLine(const json& id, const std::string& message) {
    return "{\"id\":" + dumpText(id) + ",\"ok\":false,\"error\":" + dumpText(message) + "}";
}

std::string windowListAnswerLine(const json& id, const std::vector<WindowInfo>& windows,
                                 const std::vector<Display>* displays) {
    fmt::memory_buffer line;
    auto out = std::back_inserter(line);
    // Doubled braces are fmt's escape for a literal brace. The text must start exactly with the
    // prefix that answerID looks for.
    fmt::format_to(out, "{{\"id\":{},\"ok\":true,\"result\":[", dumpText(id));
    bool first = true;
    for (const auto& window : windows) {
        if (!first) {
            line.push_back(',');
        }
        first = false;
        line.push_back('[');
        // The order of values from here to the title is the order of the field_ indexes in
        // WindowListReader: three whole numbers, five doubles, the flag, then the title.
        for (std::int64_t value : {std::int64_t{window.number}, std::int64_t{window.pid}, window.level}) {
            appendInteger(line, value);
            line.push_back(',');
        }
        for (double value :
             {window.bounds.x, window.bounds.y, window.bounds.width, window.bounds.height, window.alpha}) {
            appendNumber(line, value);
            line.push_back(',');
        }
        appendText(line, window.onScreen ? "true," : "false,");
        appendString(line, window.title);
        line.push_back(']');
    }
    line.push_back(']');
    // A null pointer leaves "displays" out altogether, while an empty list is written as an empty
    // array.
    if (displays != nullptr) {
        appendText(line, ",\"displays\":[");
        bool firstDisplay = true;
        for (const auto& display : *displays) {
            if (!firstDisplay) line.push_back(',');
            firstDisplay = false;
            line.push_back('[');
            appendInteger(line, static_cast<std::int64_t>(display.id));
            for (double value : {display.bounds.x, display.bounds.y, display.bounds.width, display.bounds.height}) {
                line.push_back(',');
                appendNumber(line, value);
            }
            line.push_back(']');
        }
        line.push_back(']');
    }
    line.push_back('}');
    return fmt::to_string(line);
}

// Reads only the front of the line: {"id":7,"ok":true} gives 7. An event, a null id, a negative id
// or a space after the colon gives nothing.
std::optional<std::uint64_t> answerID(std::string_view line) {
    constexpr std::string_view prefix = "{\"id\":";
    if (!line.starts_with(prefix)) {
        return std::nullopt;
    }
    line.remove_prefix(prefix.size());
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), id);
    // The comma has to follow the digits directly, so 7.5 or a line cut off inside the number
    // isn't taken for id 7.
    if (error != std::errc() || end == line.data() || end == line.data() + line.size() || *end != ',') {
        return std::nullopt;
    }
    return id;
}

// An object whose "ok" is missing or not a boolean counts as refused, not as unreadable. A
// successful answer without "result" gives a JSON null.
std::expected<json, std::string> readAnswer(std::string_view line) {
    auto parsed = foundation::json::parse(line);
    if (!parsed || !parsed->is_object()) {
        return std::unexpected(std::string("unreadable answer"));
    }
    json& answer = *parsed;
    auto ok = answer.find("ok");
    if (ok == answer.end() || !ok->is_boolean() || !ok->get<bool>()) {
        auto error = answer.find("error");
        return std::unexpected(error != answer.end() && error->is_string() ? error->get<std::string>()
                                                                           : std::string("request refused"));
    }
    auto result = answer.find("result");
    return result == answer.end() ? json(nullptr) : std::move(*result);
}

std::expected<std::vector<WindowInfo>, std::string> readWindowListAnswer(std::string_view line) {
    WindowListReader reader;
    // The parse must succeed to the end of the line before the records are used, so a line cut
    // short never yields a partial list.
    if (!json::sax_parse(line, &reader) || !reader.ok) {
        return std::unexpected(std::string("unreadable answer"));
    }
    if (!*reader.ok) {
        return std::unexpected(reader.error.empty() ? std::string("request refused") : reader.error);
    }
    return std::move(reader.windows);
}

// Reads both lists in one pass. If the answer carries no displays, that list is empty and the read
// still succeeds.
std::expected<WindowsAndDisplays, std::string> readWindowsAndDisplaysAnswer(std::string_view line) {
    WindowListReader reader;
    if (!json::sax_parse(line, &reader) || !reader.ok) {
        return std::unexpected(std::string("unreadable answer"));
    }
    if (!*reader.ok) {
        return std::unexpected(reader.error.empty() ? std::string("request refused") : reader.error);
    }
    return WindowsAndDisplays{std::move(reader.windows), std::move(reader.displays)};
}

// Writes the rows back to text as a made-up answer with id 0, so that WindowListReader's rules on
// rows apply here as well. Rows it can't read give an empty list.
std::vector<WindowInfo> decodeWindows(const json& rows) {
    auto windows = readWindowListAnswer(answerLine(0, rows));
    return windows ? std::move(*windows) : std::vector<WindowInfo>{};
}

namespace {
constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string encodeBase64(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    // Each group of three bytes, even a partial last one, becomes four characters: 4 bytes give (4
    // + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes fill 24 bits, cut into four 6-bit indexes. The single byte 0x4D gives the
        // chunk 0x4D0000, indexes 19 and 16, and so "TQ==".
        std::uint32_t chunk = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) chunk |= std::uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) chunk |= bytes[i + 2];
        out += base64Alphabet[(chunk >> 18) & 63];
        out += base64Alphabet[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? base64Alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? base64Alphabet[chunk & 63] : '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    // Unpadded text is refused, as is text with line breaks or spaces. Empty text passes and gives
    // no bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int padding = (text[i + 3] == '=') + (text[i + 2] == '=');
        // Padding may only end the text, so two encoded pieces joined together are refused when
        // the first is padded.
        if (padding > 0 && i + 4 != text.size()) return std::nullopt;
        std::uint32_t chunk = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + std::size_t(k)];
            // An equals sign counts as zero bits only in the last `padding` places. In "TQ=A"
            // padding is 1 but the sign stands at place 2, so it falls through to value() and is
            // refused.
            int v = (c == '=' && k >= 4 - padding) ? 0 : value(c);
            if (v < 0) return std::nullopt;
            chunk = (chunk << 6) | std::uint32_t(v);
        }
        out.push_back(std::uint8_t(chunk >> 16));
        // "TQ==" has padding 2 and gives one byte, 0x4D; with one sign the group gives two bytes,
        // with none three.
        if (padding < 2) out.push_back(std::uint8_t(chunk >> 8));
        if (padding < 1) out.push_back(std::uint8_t(chunk));
    }
    return out;
}

}  // namespace tarnhollow::platform::desktop::protocol
