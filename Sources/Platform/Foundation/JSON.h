// JSON helpers: nlohmann::json reads that report failure as a value rather
// than an exception, for callers that decode leniently key by key.
//
// Every reader of text from outside the process (a socket, a pipe, a file, a
// server's answer) parses through parse() or read() here. Both refuse a text
// nested deeper than maxDepth before building anything: a document that deep
// is never one of ours, and copying, printing or comparing it would recurse
// once per level and overflow the stack.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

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

// Compact text: no indentation or line breaks.
std::string dump(const nlohmann::json& value);

}  // namespace tarnhollow::platform::foundation::json
