/*
 * Puts a depth check in front of nlohmann's parser and turns its exceptions into Error values.
 * parse() scans the raw bytes with nestsWithin() first, so a text nested too deep never reaches
 * the library.
 */
#include "Platform/Foundation/JSON.h"

#include <string>

namespace tarnhollow::platform::foundation::json {

bool nestsWithin(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string and a bracket after it stays uncounted.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                // Raised before the comparison, so exactly `limit` levels pass: with 64, the 65th
                // open bracket ends the scan.
                if (++depth > limit) {
                    return false;
                }
                break;
            case ']':
            case '}':
                // Unbalanced closers are the parser's to refuse.
                if (depth > 0) {
                    // depth is unsigned; going below zero would wrap it to a huge value.
                    --depth;
                }
                break;
            default: break;
        }
    }
    return true;
}

std::expected<nlohmann::json, Error> parse(std::string_view text) {
    if (!nestsWithin(text)) {
        return std::unexpected(Error{"nested more than " + std::to_string(maxDepth) + " levels deep"});
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& failure) {
        return std::unexpected(Error{failure.what()});
    }
}

std::string dump(const nlohmann::json& value) {
    // Replace ill-formed UTF-8 rather than throw: a text the user typed must
    // never make a record unwritable.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tarnhollow::platform::foundation::json
