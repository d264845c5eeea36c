#include "TarnhollowCore/Domain/CalendarDay.h"

#include "Platform/Foundation/Hash.h"
#include "TarnhollowCore/Domain/RecordJSON.h"

namespace tarnhollow::core {

void to_json(nlohmann::json& json, const CalendarDay& day) {
    json = nlohmann::json{{"year", day.year}, {"month", day.month}, {"day", day.day}};
}

void from_json(const nlohmann::json& json, CalendarDay& day) {
    record::requireObject(json, "a calendar day");
    day = CalendarDay{record::required<std::int64_t>(json, "year"), record::required<std::int64_t>(json, "month"),
                      record::required<std::int64_t>(json, "day")};
}

}  // namespace tarnhollow::core

std::size_t std::hash<tarnhollow::core::CalendarDay>::operator()(
    const tarnhollow::core::CalendarDay& value) const noexcept {
    return tarnhollow::platform::foundation::hashValues(value.year, value.month, value.day);
}
