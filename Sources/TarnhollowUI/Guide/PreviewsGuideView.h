// The previews guide: a short looping film of the three clicks that allow
// screen recording (answer the system's request, switch the app on in the
// settings window, quit and reopen), drawn frame by frame from the time
// since the loop began: the step's window on a tinted stage, a pointer that
// flies to the control and presses it, and a caption with numbered step
// dots that jump to a step. With `fixedTime` it draws one still frame.
//
// The real-previews setup page around it: the page bar, the guide, what
// real previews are and promise, and the buttons of its two stages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowCore/Flow/PreviewsGuide.h"
#include "TarnhollowUI/Guide/GuideWindows.h"

namespace tarnhollow::ui {

// Where the pointer's tip is at a frame, flying on a curve from its resting
// place near a corner of the stage to the centre of the target.
platform::views::Point guidePointerTip(const GuideFrame& frame, platform::views::Rect target,
                                       platform::views::Size stage);

struct PreviewsGuideView final : platform::views::ComponentOf<PreviewsGuideView> {
    PreviewsGuideView(bool active, std::int64_t restartToken, GuideIconImage icon,
                      std::optional<double> fixedTime = std::nullopt,
                      std::optional<ScreenRecordingText> fixedText = std::nullopt)
        : active(active),
          restartToken(restartToken),
          icon(std::move(icon)),
          fixedTime(fixedTime),
          fixedText(std::move(fixedText)) {}
    bool active;
    std::int64_t restartToken;
    GuideIconImage icon;
    std::optional<double> fixedTime;
    std::optional<ScreenRecordingText> fixedText;
    platform::views::View body() const override;
};

// The drawn window preview beside a real one; the arrow between them and
// the real one's shadow take the palette of the environment.
struct BeforeAfter final : platform::views::ComponentOf<BeforeAfter> {
    platform::views::View body() const override;
};

struct PreviewsSetupPage final : platform::views::ComponentOf<PreviewsSetupPage> {
    explicit PreviewsSetupPage(std::shared_ptr<core::AppFlow> flow, std::optional<double> guideTime = std::nullopt)
        : flow(std::move(flow)), guideTime(guideTime) {}
    std::shared_ptr<core::AppFlow> flow;
    std::optional<double> guideTime;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
