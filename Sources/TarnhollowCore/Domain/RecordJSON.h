// How the persisted records (the preferences record and the records it
// carries) read and write their keys.
//
// Readers here are strict about JSON types: a boolean is only true or false,
// an integer is a whole number that fits 64 bits (3.0 reads, 3.5 and "3" do
// not), a date is a number of seconds since 2001-01-01 00:00:00 UTC, a UUID
// is its standard text. On top of them, `lenient` gives none for a key that
// is absent, null or unreadable, and `required` fails the record (with a
// nlohmann decoding error) in those cases; `Unreadable` and `eachReadable`
// read the elements of a stored list one by one, so one bad element costs
// only itself. Writers fail only for a date that is not a finite number,
// which JSON cannot hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/JSON.h"
#include "Platform/Foundation/UUID.h"

namespace tarnhollow::core {

// Decodes a T from the JSON value at its place; when that fails `value` is
// none and the wrapper itself still decodes. Lets one bad element of an
// array be skipped without losing the array. Never encoded.
template <class T>
struct Unreadable {
    std::optional<T> value;
};

template <class T>
void from_json(const nlohmann::json& json, Unreadable<T>& wrapper);

}  // namespace tarnhollow::core

namespace tarnhollow::core::record {

using nlohmann::json;
using platform::foundation::Date;
using platform::foundation::UUID;

// Fails the decoding in progress with a nlohmann error carrying `message`.
[[noreturn]] void fail(const std::string& message);

// Strict reading of one JSON value as T; none when it cannot be read.
template <class T>
std::optional<T> read(const json& value) {
    auto decoded = platform::foundation::json::decode<T>(value);
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
}
template <>
std::optional<bool> read<bool>(const json& value);
template <>
std::optional<std::int64_t> read<std::int64_t>(const json& value);
template <>
std::optional<std::string> read<std::string>(const json& value);
template <>
std::optional<Date> read<Date>(const json& value);
template <>
std::optional<UUID> read<UUID>(const json& value);
template <>
std::optional<std::vector<std::string>> read<std::vector<std::string>>(const json& value);

// The value under `key` when the object holds one that is not null.
const json* present(const json& object, std::string_view key);

// The key read as T; none when it is absent, null or unreadable.
template <class T>
std::optional<T> lenient(const json& object, std::string_view key) {
    const json* value = present(object, key);
    if (!value) return std::nullopt;
    return read<T>(*value);
}

// The key read as T; fails the record when it is absent, null or unreadable.
template <class T>
T required(const json& object, std::string_view key) {
    const json* value = present(object, key);
    if (!value) fail("missing key \"" + std::string(key) + "\"");
    auto result = read<T>(*value);
    if (!result) fail("unreadable key \"" + std::string(key) + "\"");
    return std::move(*result);
}

// An optional key: absent or null gives none, a value that cannot be read
// fails the record.
template <class T>
std::optional<T> optionalStrict(const json& object, std::string_view key) {
    if (!present(object, key)) return std::nullopt;
    return required<T>(object, key);
}

// Fails the record unless the value is a JSON object.
void requireObject(const json& value, std::string_view record);

// Reads the elements of an array one by one, keeping those that read as T in
// order; `dropped` hears the position of every element that did not. A value
// that is not an array gives an empty list.
template <class T>
std::vector<T> eachReadable(const json& array, const std::function<void(std::size_t)>& dropped = {}) {
    std::vector<T> result;
    if (!array.is_array()) return result;
    for (std::size_t index = 0; index < array.size(); ++index) {
        auto element = array[index].get<Unreadable<T>>();
        if (element.value) {
            result.push_back(std::move(*element.value));
        } else if (dropped) {
            dropped(index);
        }
    }
    return result;
}

// Writers.
json dateValue(Date date);  // fails for a date that is not finite
std::string uuidText(const UUID& id);

}  // namespace tarnhollow::core::record

template <class T>
void tarnhollow::core::from_json(const nlohmann::json& json, Unreadable<T>& wrapper) {
    wrapper.value = record::read<T>(json);
}
