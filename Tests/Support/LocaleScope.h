#pragma once
// Makes an ICU locale the user's current locale for a scope (what the text
// services read when no locale is named), and puts back the one before when
// the scope ends. For a test that reads text as a person of that locale
// would; the test's own thread only.

#include <string>

#include <unicode/locid.h>

namespace tarnhollow::testing {

class LocaleScope {
public:
    explicit LocaleScope(const std::string& id) : was_(icu::Locale::getDefault()) { set(icu::Locale(id.c_str())); }
    ~LocaleScope() { set(was_); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    static void set(const icu::Locale& locale) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(locale, status);
    }

    icu::Locale was_;
};

}  // namespace tarnhollow::testing
