// The card of a session that just ended: the headline ("Session complete" or
// "Session ended early"), the minutes, what the session was on, a list of
// what the app handled that folds and unfolds (its open state lives in the
// flow, so it survives a redraw), the update offer when one needs the
// user's attention, and two buttons: start another session, or done. Each
// control makes one flow call; without a summary the card draws nothing.
#pragma once

#include <functional>
#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/UpdateRecords.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

// Makes the update offer's line for the card; the update interface gives it.
using SummaryOfferLine =
    std::function<platform::views::View(const std::shared_ptr<core::AppFlow>&, const core::UpdateOffer&)>;

struct SummaryCard final : platform::views::ComponentOf<SummaryCard> {
    explicit SummaryCard(std::shared_ptr<core::AppFlow> flow, SummaryOfferLine offerLine = nullptr)
        : flow(std::move(flow)), offerLine(std::move(offerLine)) {}
    std::shared_ptr<core::AppFlow> flow;
    // Absent: the card shows no offer line.
    SummaryOfferLine offerLine;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
