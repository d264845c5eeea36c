#include "TarnhollowCore/Domain/Updates.h"

#include <array>
#include <utility>

namespace tarnhollow::core {

namespace {

constexpr std::array<std::pair<UpdateFailure, std::string_view>, 4> failureNames{{
    {UpdateFailure::offline, "offline"},
    {UpdateFailure::location, "location"},
    {UpdateFailure::securityCheck, "securityCheck"},
    {UpdateFailure::other, "other"},
}};

}  // namespace

std::string_view rawValue(UpdateFailure failure) {
    for (const auto& [value, name] : failureNames) {
        if (value == failure) return name;
    }
    return "other";
}

std::optional<UpdateFailure> updateFailureFromRawValue(std::string_view raw) {
    for (const auto& [value, name] : failureNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

}  // namespace tarnhollow::core
