// Localized date and time texts over ICU. A formatter is made for one
// calendar (its locale and time zone) and either a skeleton template
// ("dMMMy" gives the day, abbreviated month and year in the locale's order)
// or the locale's short time style. Formatting through one formatter is
// serialized, so a formatter may be shared between threads.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Date.h"

namespace tarnhollow::platform::foundation {

// The order of a numeric date's fields in a locale and what stands between
// them: en_US month/day/year with "/", de_DE day.month.year with ".", ja_JP
// year/month/day with "/".
struct NumericDateFields {
    enum Field { month = 0, day = 1, year = 2 };
    std::array<Field, 3> order{month, day, year};
    std::string separator = "/";

    static NumericDateFields of(const Calendar& calendar);
    bool operator==(const NumericDateFields&) const = default;
};

class DateFormatter {
public:
    static DateFormatter fromTemplate(std::string_view skeleton, const Calendar& calendar);
    static DateFormatter shortTime(const Calendar& calendar);

    std::string string(Date date) const;

private:
    struct Impl;
    explicit DateFormatter(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace tarnhollow::platform::foundation
