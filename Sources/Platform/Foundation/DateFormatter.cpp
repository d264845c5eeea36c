#include "Platform/Foundation/DateFormatter.h"

#include <mutex>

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
        made->adoptCalendar(new icu::GregorianCalendar(timeZone, locale, status));
        return made;
    }
};

DateFormatter::DateFormatter(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

DateFormatter DateFormatter::fromTemplate(std::string_view skeleton, const Calendar& calendar) {
    auto impl = std::make_shared<Impl>();
    impl->calendar = calendar;
    impl->skeleton = std::string(skeleton);
    return DateFormatter(std::move(impl));
}

DateFormatter DateFormatter::shortTime(const Calendar& calendar) {
    auto impl = std::make_shared<Impl>();
    impl->calendar = calendar;
    return DateFormatter(std::move(impl));
}

std::string DateFormatter::string(Date date) const {
    std::lock_guard guard(impl_->lock);
    auto* formatter = impl_->current();
    if (!formatter) return {};
    icu::UnicodeString text;
    formatter->format(date.timeIntervalSince1970() * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace tarnhollow::platform::foundation
