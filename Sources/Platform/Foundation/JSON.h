// JSON helpers: nlohmann::json reads that report failure as a value rather
// than an exception, for callers that decode leniently key by key.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarnhollow::platform::foundation::json {

struct Error {
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
};

// Parses a JSON text; a syntax error gives an Error.
std::expected<nlohmann::json, Error> parse(std::string_view text);

// Decodes a T through its from_json; any failure of that decoding gives an
// Error with the decoder's message.
template <class T>
std::expected<T, Error> decode(const nlohmann::json& value) {
    try {
        return value.get<T>();
    } catch (const nlohmann::json::exception& failure) {
        return std::unexpected(Error{failure.what()});
    }
}

// Compact text: no indentation or line breaks.
std::string dump(const nlohmann::json& value);

}  // namespace tarnhollow::platform::foundation::json
