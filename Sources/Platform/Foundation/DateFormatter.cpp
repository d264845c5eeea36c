/*
 * Turns dates into localized text through ICU, and works out the field order and separator of a
 * locale's numeric dates. The factories only record a calendar and a skeleton; the ICU formatter
 * is built on the first call to string() and kept in Impl, which copies of a DateFormatter share.
 * Each later call compares the locale and zone in force with those it was built for. The numeric
 * field lookup stands apart and asks ICU for a pattern each time.
 */
#include "Platform/Foundation/DateFormatter.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace tarnhollow::platform::foundation {

// The ICU formatter is made for the locale and time zone in force and made
// again when a calendar that follows the user's settings sees them change.
struct DateFormatter::Impl {
    Calendar calendar;
    std::string skeleton;  // empty: the short time style
    std::mutex lock;
    std::string madeFor;
    std::unique_ptr<icu::DateFormat> formatter;

    icu::DateFormat* current() {
        std::string locale = calendar.locale();
        std::string zone = calendar.timeZone();
        std::string key = locale + "|" + zone;
        // A failed make leaves formatter null, so the next call tries again even when the key is
        // unchanged.
        if (formatter && key == madeFor) return formatter.get();
        formatter = make(locale, zone);
        madeFor = key;
        return formatter.get();
    }

    std::unique_ptr<icu::DateFormat> make(const std::string& localeID, const std::string& zone) const {
        icu::Locale locale(localeID.c_str());
        std::unique_ptr<icu::DateFormat> made;
        UErrorCode status = U_ZERO_ERROR;
        if (skeleton.empty()) {
            made.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
        } else {
            std::unique_ptr<icu::DateTimePatternGenerator> generator(
                icu::DateTimePatternGenerator::createInstance(locale, status));
            if (U_FAILURE(status)) return nullptr;
            auto pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
            if (U_FAILURE(status)) return nullptr;
            made = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_FAILURE(status)) return nullptr;
        }
        if (!made) return nullptr;
        auto* timeZone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone));
        status = U_ZERO_ERROR;
        // Replaces the calendar ICU chose for the locale, so fields are Gregorian and in the
        // requested zone. The new calendar owns timeZone, and the formatter owns the calendar.
        made->adoptCalendar(new icu::GregorianCalendar(timeZone, locale, status));
        return made;
    }
};

NumericDateFields NumericDateFields::of(const Calendar& calendar) {
    NumericDateFields fields;
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale(calendar.locale().c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    // On failure the caller gets the defaults, month/day/year with "/".
    if (U_FAILURE(status)) return fields;
    std::string pattern;
    generator->getBestPattern(icu::UnicodeString::fromUTF8("MMddyyyy"), status).toUTF8String(pattern);
    if (U_FAILURE(status)) return fields;
    // The pattern's letters name the fields in their order; the first run
    // of other characters between two of them (quotes dropped) separates.
    std::vector<Field> order;
    std::string separator, between;
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        const bool letter = !quoted && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        if (!letter) {
            between += c;
            continue;
        }
        // Only the first letter of a run counts: "yyyy" is one field.
        if (i > 0 && pattern[i - 1] == c) continue;
        std::optional<Field> field;
        if (c == 'M' || c == 'L') field = month;
        if (c == 'd') field = day;
        if (c == 'y' || c == 'Y' || c == 'u') field = year;
        if (!field) continue;
        // For "dd.MM.yyyy", between is "." when M is reached, so that becomes the separator. Text
        // before the first field or after the last is never used.
        if (!order.empty() && separator.empty()) separator = between;
        between.clear();
        if (std::ranges::find(order, *field) == order.end()) order.push_back(*field);
    }
    // A partial result is dropped whole, so order always holds three different fields.
    if (order.size() != 3 || separator.empty()) return fields;
    fields.order = {order[0], order[1], order[2]};
    fields.separator = separator;
    return fields;
}

DateFormatter::DateFormatter(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

DateFormatter DateFormatter::fromTemplate(std::string_view skeleton, const Calendar& calendar) {
    auto impl = std::make_shared<Impl>();
    impl->calendar = calendar;
    // An empty skeleton selects the short time style, just as shortTime does.
    impl->skeleton = std::string(skeleton);
    return DateFormatter(std::move(impl));
}

DateFormatter DateFormatter::shortTime(const Calendar& calendar) {
    auto impl = std::make_shared<Impl>();
    impl->calendar = calendar;
    return DateFormatter(std::move(impl));
}

std::string DateFormatter::string(Date date) const {
    // Held across both the possible rebuild and the formatting, since another thread's rebuild
    // would free the formatter in use.
    std::lock_guard guard(impl_->lock);
    auto* formatter = impl_->current();
    // With no formatter the text is empty.
    if (!formatter) return {};
    icu::UnicodeString text;
    // ICU counts milliseconds from 1970: a Date of 0 is passed as 978307200000.
    formatter->format(date.timeIntervalSince1970() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace tarnhollow::platform::foundation
