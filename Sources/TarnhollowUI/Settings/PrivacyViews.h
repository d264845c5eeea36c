// Consent to anonymous usage counts, and the privacy block of the settings:
//
// - `ConsentCard`: the one-question card "Help make Tarnhollow better" with
//   "No" and "Help (Anonymously)"; the tour shows it as its consent step
//   (`inTour`, with the step's eyebrow) and, outside a tour, while the flow
//   owes the user the question. It never closes itself: answering changes
//   the flow, and the tour moves on or stops showing it.
// - `PrivacySection`: the usage-counts switch, the "What is sent" row that
//   opens the list below it, the "Delete my data" row (only while counts are
//   on) and the note after a deletion request, which says what happened:
//   the e-mail was opened, or it could not be and the identifier is given to
//   quote; the note's text can be selected and copied. Everything shown is read live from the usage-count centre, so a
//   change made anywhere shows in every copy of the block.
// - `WhatIsSentList`: what each kind of usage count holds.
#pragma once

#include <memory>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"

namespace tarnhollow::ui {

struct ConsentCard final : platform::views::ComponentOf<ConsentCard> {
    ConsentCard(std::shared_ptr<core::AppFlow> flow, bool inTour) : flow(std::move(flow)), inTour(inTour) {}
    std::shared_ptr<core::AppFlow> flow;
    bool inTour;
    platform::views::View body() const override;
};

struct PrivacySection final : platform::views::ComponentOf<PrivacySection> {
    explicit PrivacySection(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

struct WhatIsSentList final : platform::views::ComponentOf<WhatIsSentList> {
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
