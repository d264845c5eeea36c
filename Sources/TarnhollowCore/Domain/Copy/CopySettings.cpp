/*
 * Fills in the settings texts that depend on a value: a percentage, a heads-up lead, or the
 * support address with an install ID. Compiling stops with an error when the build doesn't define
 * the address.
 */
#include "TarnhollowCore/Domain/Copy/CopySettings.h"

#include <fmt/format.h>

#ifndef TARNHOLLOW_SUPPORT_EMAIL
#error "TARNHOLLOW_SUPPORT_EMAIL is set by the build (Sources/TarnhollowCore/CMakeLists.txt)"
#endif

namespace tarnhollow::core::Copy {

// constinit makes the address ready before any dynamic initializer runs. The extern declaration in
// the header gives this const external linkage.
constinit const std::string_view supportEmail = TARNHOLLOW_SUPPORT_EMAIL;

std::string backgroundShapesValue(int percent) { return fmt::format("{} percent", percent); }

std::string headsUpLead(HeadsUpLead lead) {
    switch (lead) {
        case HeadsUpLead::off: return "Off";
        case HeadsUpLead::oneMinute: return "1 min";
        case HeadsUpLead::fiveMinutes: return "5 min";
    }
    return "Off";
}

std::string deletionRequested(std::string_view installID) {
    return fmt::format(
        "We’ve opened an email to {} asking to delete everything sent with ID {}. If it didn’t "
        "open, write to us with that ID. From now on a new ID is used.",
        supportEmail, installID);
}

// Takes the ID first and the address second, the reverse of deletionRequested; both are string
// views, so a swap would still compile.
std::string deletionMailNotOpened(std::string_view installID) {
    return fmt::format(
        "Couldn’t open an email. To have everything sent with ID {} deleted, write to {} and quote that ID.",
        installID, supportEmail);
}

}  // namespace tarnhollow::core::Copy
