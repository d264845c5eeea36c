/*
 * Holds the strict readers for the basic JSON types, plus the key lookup and the writers that the
 * persisted records share. Readers answer none for a value of the wrong type, leaving the caller
 * to choose between a fallback and failing the record; fail is the one way to give up, by
 * throwing.
 */
#include "TarnhollowCore/Domain/RecordJSON.h"

#include <cmath>
#include <limits>

#include "Platform/Foundation/JSON.h"

namespace tarnhollow::core::record {

// The thrown type derives from json::exception, which is what Preferences::encode catches.
void fail(const std::string& message) { throw json::other_error::create(599, message, nullptr); }

template <>
std::optional<bool> read<bool>(const json& value) {
    if (!value.is_boolean()) return std::nullopt;
    return value.get<bool>();
}

// A whole number written with a fraction (3.0) still reads; 2^63 does not fit.
template <>
std::optional<std::int64_t> read<std::int64_t>(const json& value) {
    return platform::foundation::json::wholeNumber<std::int64_t>(value);
}

template <>
std::optional<std::string> read<std::string>(const json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

template <>
std::optional<Date> read<Date>(const json& value) {
    if (!value.is_number()) return std::nullopt;
    double seconds = value.get<double>();
    // A json value built in memory can hold an infinity or NaN.
    if (!std::isfinite(seconds)) return std::nullopt;
    return Date{seconds};
}

template <>
std::optional<UUID> read<UUID>(const json& value) {
    if (!value.is_string()) return std::nullopt;
    return UUID::parse(value.get_ref<const std::string&>());
}

// All or nothing: one element that is not a string loses the whole list, unlike eachReadable.
template <>
std::optional<std::vector<std::string>> read<std::vector<std::string>>(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> result;
    result.reserve(value.size());
    for (const json& element : value) {
        if (!element.is_string()) return std::nullopt;
        result.push_back(element.get<std::string>());
    }
    return result;
}

// The pointer leads into the given object, so it is good only while that object lives unchanged.
const json* present(const json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

void requireObject(const json& value, std::string_view record) {
    if (!value.is_object()) fail(std::string(record) + " is not a JSON object");
}

json dateValue(Date date) {
    // Checked here because nlohmann writes a non-finite number as null, which would read back as
    // an absent date.
    if (!std::isfinite(date.timeIntervalSinceReferenceDate)) fail("a date that is not a finite number");
    return date.timeIntervalSinceReferenceDate;
}

std::string uuidText(const UUID& id) { return id.uuidString(); }

}  // namespace tarnhollow::core::record
