// The focus-now page's right pane: what stays open (app chips and a pill
// per browser, or a dashed placeholder), today's timeline or the open
// browser's tab checklist, the length pills (30m, 1h, 2h, "To" the next
// reservation, All day), the difficulty slider, the start sheet's error
// and the start button. It keeps no state: it reads the flow and the start
// sheet's model and calls one flow operation per control.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/WeekSchedule.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct FocusNowDetails final : platform::views::ComponentOf<FocusNowDetails> {
    explicit FocusNowDetails(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;

    struct LengthChoice {
        std::string title;
        std::int64_t minutes = 0;
        std::optional<platform::foundation::Date> until;  // the "To" pill's start
    };
    // The pills, left to right.
    static std::vector<LengthChoice> lengthChoices(core::AppFlow& flow);
    // Today's blocks of the flow's week, in the week's order.
    static std::vector<core::ScheduleBlock> todayBlocks(core::AppFlow& flow);
    // The chips area's estimated height: 44 a browser, 40 more with plain
    // apps (8 less without); over 132 it scrolls.
    static double chipsHeight(std::size_t browsers, bool plainApps);
    // The start button's title.
    static std::string startTitle(bool anySelected, core::AppFlow::Phase phase);
    // The line under it: "until" the end of a session of the chosen length
    // begun now (`endTime`), locked in or not; nothing with no app picked.
    static std::string startDetail(bool anySelected, const std::string& endTime);
};

}  // namespace tarnhollow::ui
