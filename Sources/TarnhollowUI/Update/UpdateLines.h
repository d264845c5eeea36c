// The update views other pages include: the offer line on the card that
// closes a session (the new version, its badge when important, "Later" and
// "Update now"), and the updates block of the settings (heading, version
// card with its one control and download bar, the two switches, and the
// note shown when updates come only on request). Neither keeps state: each
// control makes one call on the update centre.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/UpdateRecords.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct SummaryUpdateLine final : platform::views::ComponentOf<SummaryUpdateLine> {
    SummaryUpdateLine(std::shared_ptr<core::AppFlow> flow, core::UpdateOffer offer)
        : flow(std::move(flow)), offer(std::move(offer)) {}
    std::shared_ptr<core::AppFlow> flow;
    core::UpdateOffer offer;
    platform::views::View body() const override;
};

// Draws nothing, heading included, without an update service.
struct UpdatesSection final : platform::views::ComponentOf<UpdatesSection> {
    explicit UpdatesSection(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

struct VersionCard final : platform::views::ComponentOf<VersionCard> {
    VersionCard(std::shared_ptr<core::AppFlow> flow, core::UpdateCard card)
        : flow(std::move(flow)), card(std::move(card)) {}
    std::shared_ptr<core::AppFlow> flow;
    core::UpdateCard card;
    platform::views::View body() const override;
};

// The width of the download bar's filled part: `width` times the progress
// held between 0 and 1, never under 4 points.
double downloadBarFill(double width, double progress);

}  // namespace tarnhollow::ui
