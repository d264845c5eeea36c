// The feedback panel: a header with a back button over the kind chooser
// (mascot, greeting, three kind rows), the form of the chosen kind (its
// prompt, rating for feedback, message, screenshot row for bugs, reply
// address, diagnostics, error line, send button) or the thanks once sent;
// a soft glow in the chosen kind's colour lies behind it. Drawn from the
// flow's feedback sheet; every control makes one flow call. Floating it is
// 430 points wide on glass; in the main window (`FormInWindowKey`) at most
// 560 points and bare.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Views/View.h"
#include "TarnhollowCore/Domain/Feedback.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// The colour of a kind throughout the panel.
Color kindColor(core::FeedbackKind kind, bool dark);

// "Feedback: How it's going, good or bad", or "Feedback, chosen. Change".
std::string kindRowLabel(core::FeedbackKind kind, bool chosen);

struct FeedbackView final : platform::views::ComponentOf<FeedbackView> {
    explicit FeedbackView(std::shared_ptr<core::AppFlow> flow) : flow(std::move(flow)) {}
    std::shared_ptr<core::AppFlow> flow;
    platform::views::View body() const override;
};

struct FeedbackForm final : platform::views::ComponentOf<FeedbackForm> {
    FeedbackForm(std::shared_ptr<core::AppFlow> flow, core::FeedbackDraft draft, bool sending,
                 std::optional<std::string> error)
        : flow(std::move(flow)), draft(std::move(draft)), sending(sending), error(std::move(error)) {}
    std::shared_ptr<core::AppFlow> flow;
    core::FeedbackDraft draft;
    bool sending;
    std::optional<std::string> error;
    platform::views::View body() const override;
};

// "Thanks for the feedback.", "Thanks for the idea.", "Thanks, we’re on it."
std::string thanksTitle(core::FeedbackKind kind);

// The attach button, or the chip of the attached picture: the "photo"
// symbol, "Screenshot attached" and a remove button.
struct ScreenshotRow final : platform::views::ComponentOf<ScreenshotRow> {
    ScreenshotRow(std::shared_ptr<core::AppFlow> flow, std::optional<std::vector<std::uint8_t>> attached, Color field)
        : flow(std::move(flow)), attached(std::move(attached)), field(field) {}
    std::shared_ptr<core::AppFlow> flow;
    std::optional<std::vector<std::uint8_t>> attached;
    Color field;
    platform::views::View body() const override;
};

struct SendButton final : platform::views::ComponentOf<SendButton> {
    SendButton(std::string label, Color color, bool enabled, std::function<void()> action)
        : label(std::move(label)), color(color), enabled(enabled), action(std::move(action)) {}
    std::string label;
    Color color;
    bool enabled;
    std::function<void()> action;
    platform::views::View body() const override;
};

struct FeedbackSent final : platform::views::ComponentOf<FeedbackSent> {
    FeedbackSent(std::shared_ptr<core::AppFlow> flow, core::FeedbackDraft draft)
        : flow(std::move(flow)), draft(std::move(draft)) {}
    std::shared_ptr<core::AppFlow> flow;
    core::FeedbackDraft draft;
    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
