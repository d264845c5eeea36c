// The small card a coming reservation shows near the menu-bar icon: first a
// countdown to its start (the app's icon inside a ring that empties as the
// start comes), then whatever stands in its way at the start time (a
// session still running, the open start sheet, an app that is gone, a start
// that failed). The reservation centre decides whether a card shows and of
// which kind; the card only draws that value, and each of its capsule
// buttons calls one operation of the centre. A card for another
// reservation is a new view, so no hover carries over.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// What a heads-up card shows for a value of the centre, computed once per
// drawing: its texts, the ring and the buttons left to right.
struct HeadsUpLook {
    enum class Call { snooze, startNow, dismiss };
    struct Button {
        std::string title;
        bool primary = false;
        std::string identifier;
        Call call = Call::dismiss;
        friend bool operator==(const Button&, const Button&) = default;
    };
    std::string title, detail;
    double fraction = 1;  // share of the ring drawn
    bool warn = false;
    std::vector<Button> buttons;
};

// `now` is the centre's latest look; `time` the start as the centre's wall
// clock writes it; `leadSeconds` the heads-up lead (0 when off).
HeadsUpLook headsUpLook(const core::ReservationCenter::HeadsUp& card, core::Date now, const std::string& time,
                        double leadSeconds);

// The card drawn for one value; `call` runs the centre's operation of a
// pressed button.
platform::views::View headsUpContent(const HeadsUpLook& look, const std::string& bundleID,
                                     const std::function<void(HeadsUpLook::Call)>& call);

struct HeadsUpCard final : platform::views::ComponentOf<HeadsUpCard> {
    explicit HeadsUpCard(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
