/*
 * Joins names through ICU's list formatter for the locale, and with plain commas when no formatter
 * can be made.
 */
#include "Platform/Foundation/ListFormat.h"

#include <map>
#include <memory>

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tarnhollow::platform::foundation {

std::string formatList(const std::vector<std::string>& items, const std::string& locale) {
    if (items.empty()) return {};
    // A single name comes back byte for byte, without the trip through UTF-16.
    if (items.size() == 1) return items.front();
    // One formatter per locale and thread: making one reads locale data.
    thread_local std::map<std::string, std::unique_ptr<icu::ListFormatter>> formatters;
    // The lookup inserts a null entry for a new locale. A failed creation leaves it null, so the
    // next call that gets here with that locale tries again.
    auto& formatter = formatters[locale];
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        formatter.reset(icu::ListFormatter::createInstance(icu::Locale(locale.c_str()), status));
        if (U_FAILURE(status)) formatter.reset();
    }
    std::vector<icu::UnicodeString> parts;
    parts.reserve(items.size());
    for (const std::string& item : items) parts.push_back(icu::UnicodeString::fromUTF8(item));
    if (!formatter) {
        std::string joined;
        // The separator depends on whether anything has been written yet: "A" and "B" give "A, B".
        for (const std::string& item : items) joined += (joined.empty() ? "" : ", ") + item;
        return joined;
    }
    icu::UnicodeString text;
    UErrorCode status = U_ZERO_ERROR;
    formatter->format(parts.data(), static_cast<int32_t>(parts.size()), text, status);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace tarnhollow::platform::foundation
