// JSON helpers: nlohmann::json reads that report failure as a value rather
// than an exception, for callers that decode leniently key by key.
//
// Every reader of text from outside the process (a socket, a pipe, a file, a
// server's answer) parses through parse() or read() here. Both refuse a text
// nested deeper than maxDepth before building anything: a document that deep
// is never one of ours, and copying, printing or comparing it would recurse
// once per level and overflow the stack.
//
// Every integer read from outside goes through wholeNumber() here (or
// wholeNumberOrThrow() inside a from_json): the library's own get<int>()
// converts a float outside the integer's range (undefined behaviour) and
// wraps a number too large for the type (4294967297 read as a 32-bit 1).
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSONError.h"

namespace tarnhollow::platform::foundation::json {

// Deepest nesting of arrays and objects a document read from outside may
// have. Our own records and messages stay under ten levels.
inline constexpr std::size_t maxDepth = 64;

// Whether no array or object in `text` is nested more than `limit` levels
// deep. One pass over the bytes, brackets inside strings ignored, nothing
// built, so it is safe on any input; it says nothing about whether the text
// is JSON otherwise. For readers that walk a text themselves (a SAX reader)
// rather than calling parse().
bool nestsWithin(std::string_view text, std::size_t limit = maxDepth);

// Parses a JSON text; a syntax error, or nesting deeper than maxDepth, gives
// an Error.
std::expected<nlohmann::json, Error> parse(std::string_view text);

// Decodes a T through its from_json (an integer through wholeNumber()); any
// failure of that decoding gives an Error with the decoder's message.
template <class T>
std::expected<T, Error> decode(const nlohmann::json& value);

// parse() then decode(): the one call for reading a record or an answer
// from text that came from outside.
template <class T>
std::expected<T, Error> read(std::string_view text) {
    auto document = parse(text);
    if (!document) {
        return std::unexpected(std::move(document.error()));
    }
    return decode<T>(*document);
}

// The whole number `value` holds as a T, when it is one T can hold: an
// integer in T's range, or a float with no fraction in that range ("3.0",
// "1e3"). Anything else (a fraction, a number out of range, a text such as
// "7", a Boolean, null) gives none; nothing is ever rounded or wrapped.
template <std::integral T>
    requires(!std::same_as<T, bool>)
std::optional<T> wholeNumber(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return std::in_range<T>(n) ? std::optional<T>(static_cast<T>(n)) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        return std::in_range<T>(n) ? std::optional<T>(static_cast<T>(n)) : std::nullopt;
    }
    if (!value.is_number_float()) return std::nullopt;
    const double n = value.get<double>();
    // Both bounds are exact doubles: min() is 0 or minus a power of two, and
    // max() + 1 is a power of two. NaN fails both comparisons.
    const double low = static_cast<double>(std::numeric_limits<T>::min());
    const double high = 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
    if (!(n >= low && n < high) || std::trunc(n) != n) return std::nullopt;
    return static_cast<T>(n);
}

// "must be a whole number from MIN to MAX", the reason a wholeNumber() of
// this type is refused.
template <std::integral T>
std::string wholeNumberRange() {
    return "must be a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
           std::to_string(std::numeric_limits<T>::max());
}

// wholeNumber() for decoders that report failure by the library's
// exceptions (from_json): a value that is no such number throws
// nlohmann::json::out_of_range (406), named by `what`.
template <std::integral T>
    requires(!std::same_as<T, bool>)
T wholeNumberOrThrow(const nlohmann::json& value, std::string_view what) {
    if (auto n = wholeNumber<T>(value)) return *n;
    throw nlohmann::json::out_of_range::create(406, "\"" + std::string(what) + "\" " + wholeNumberRange<T>(), &value);
}

// wholeNumberOrThrow() of the member `key`, which must be there.
template <std::integral T>
    requires(!std::same_as<T, bool>)
T wholeNumberAt(const nlohmann::json& object, const char* key) {
    return wholeNumberOrThrow<T>(object.at(key), key);
}

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// value.get<T>(), with an integer T read through wholeNumberOrThrow(), and
// an optional T as none for null: the one call for a field of a record from
// outside whose type is a template parameter.
template <class T>
T valueAs(const nlohmann::json& value, std::string_view what = "value") {
    if constexpr (detail::IsOptional<T>::value) {
        if (value.is_null()) return std::nullopt;
        return valueAs<typename T::value_type>(value, what);
    } else if constexpr (std::integral<T> && !std::same_as<T, bool>) {
        return wholeNumberOrThrow<T>(value, what);
    } else {
        return value.get<T>();
    }
}

// The value of `key` when it is there and not null, read by valueAs();
// none otherwise.
template <class T>
std::optional<T> optionalValueAt(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return valueAs<T>(*it, key);
}

template <class T>
std::expected<T, Error> decode(const nlohmann::json& value) {
    try {
        return valueAs<T>(value);
    } catch (const nlohmann::json::exception& failure) {
        return std::unexpected(Error{failure.what()});
    }
}

// Compact text: no indentation or line breaks.
std::string dump(const nlohmann::json& value);

}  // namespace tarnhollow::platform::foundation::json
