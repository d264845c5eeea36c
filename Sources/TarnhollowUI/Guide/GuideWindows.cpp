/*
 * Builds, from a frame of the guide and a set of texts, static pictures of two alerts and a
 * settings window, and supplies the texts and colours they use. `RequestAlert` and `QuitAlert`
 * fill the same `MacAlertView` with different words, while `SettingsWindow` passes the whole frame
 * on because its picture depends on both the pointer's travel and the switch. The views keep no
 * state: pressed, switched and highlighted looks are worked out from the frame handed in. The
 * control to click is wrapped in `guideTarget()`, which publishes its bounds upwards for whoever
 * draws the pointer. The texts come from one cache per process, filled on first use and reached
 * directly or through the asynchronous loader.
 */
#include "TarnhollowUI/Guide/GuideWindows.h"

#include "Platform/Desktop/Desktop.h"
#include "Platform/Dispatch/Queue.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;

const ScreenRecordingText& currentScreenRecordingText() {
    // The initialiser of a function-local static runs once even when threads race to it, so no
    // lock is needed here. The result is then fixed: a change of preferred language while the
    // process runs is not picked up.
    static const ScreenRecordingText current = [] {
        const std::string appName(core::Copy::appName);
        auto desktop = platform::desktop::sharedDesktop();
        // A missing desktop and a desktop that names no folder end up as the same empty optional,
        // so the one check below covers both.
        const auto folder = desktop ? desktop->systemTextsFolder() : std::nullopt;
        if (!folder) return ScreenRecordingText::english(appName);
        return platform::desktop::readScreenRecordingText(appName, platform::desktop::screenRecordingTables(*folder),
                                                          platform::desktop::preferredLanguages());
    }();
    return current;
}

// Even when the texts are already cached, the call still goes through the pool and then the main
// loop. A caller therefore can't count on `done` having run when this returns, and must make sure
// that whatever `done` captures is still valid later.
void loadCurrentScreenRecordingText(std::function<void(const ScreenRecordingText&)> done) {
    // `mutable` matters: without it the captured `done` would be const inside the lambda, and the
    // `std::move` below would quietly copy it.
    platform::dispatch::globalPool().async([done = std::move(done)]() mutable {
        // Takes a copy, because the cached value is const and shared; the copy can then be moved
        // into the task for the main loop.
        ScreenRecordingText text = currentScreenRecordingText();
        platform::dispatch::RunLoop::main().post(
            [done = std::move(done), text = std::move(text)] { done(text); });
    });
}

// Publishes the view's bounds as an anchor, not as numbers, so the reader can resolve them in its
// own coordinate space. In each picture exactly one control is wrapped; with two,
// `GuideTarget::reduce` would keep the later one.
View guideTarget(View view) {
    return view.anchorPreference<GuideTarget>([](Anchor anchor) { return GuideTarget::Value(anchor); });
}

// Both lists fill the struct by position, in the order its fields are declared. Every field is a
// `Color`, so a swapped pair would still compile: a new or moved field has to be changed in the
// struct and in both lists together.
SystemColors SystemColors::of(bool dark) {
    if (dark) {
        return {Color::white(1, 0.85),   Color::white(1, 0.55), Color::white(1, 0.25), Color::white(1, 0.1),
                Color::hex(0x323232),    Color::hex(0x1E1E1E),  Color::hex(0x282828), Color::white(1, 0.1),
                Color::hex(0x0A84FF)};
    }
    return {Color::black(0.85),  Color::black(0.5),    Color::black(0.26), Color::black(0.1), Color::hex(0xECECEC),
            Color::white(),      Color::hex(0xE3E3E3), Color::black(0.1),  Color::hex(0x007AFF)};
}

namespace {

SystemColors colorsOf(const EnvironmentValues& env) { return SystemColors::of(env.colorScheme == ColorScheme::dark); }

// A drawn button with no action. `isDefault` picks white semibold text on the accent colour, and
// `pressed` comes from the caller, so a press is shown by building the view again with another
// value.
struct AlertButtonView final : ComponentOf<AlertButtonView> {
    AlertButtonView(std::string title, bool isDefault, bool pressed)
        : title(std::move(title)), isDefault(isDefault), pressed(pressed) {}
    std::string title;
    bool isDefault, pressed;
    View body() const override {
        const auto c = colorsOf(environment());
        // A long translated title stays on one line and may shrink to 80 percent, from 11 to 8.8
        // points, before it is cut. The unlimited width makes stacked buttons equally wide
        // whatever their titles.
        return Text(title)
            .font(Font::system(11, isDefault ? FontWeight::semibold : FontWeight::regular))
            .foreground(isDefault ? Color::white() : c.label)
            .lineLimit(1)
            .minimumScaleFactor(0.8)
            .frame({.maxWidth = infinity, .minHeight = 24})
            .background(Shape::capsule(CornerStyle::continuous).fill(isDefault ? c.accent : c.quaternaryLabel))
            .brightness(pressed ? -0.12 : 0)
            .scaleEffect(pressed ? 0.97 : 1)
            .animation(Animation::easeOut(0.12), pressed);
    }
};

// The shared body of both alerts. The width is fixed but the height is not: title and detail wrap
// and take the height they need, so longer translations make the alert taller. Without a detail an
// `EmptyView` holds its place in the list.
struct MacAlertView final : ComponentOf<MacAlertView> {
    MacAlertView(GuideIconImage icon, std::string title, std::optional<std::string> detail, ViewList buttons)
        : icon(std::move(icon)), title(std::move(title)), detail(std::move(detail)), buttons(std::move(buttons)) {}
    GuideIconImage icon;
    std::string title;
    std::optional<std::string> detail;
    ViewList buttons;
    View body() const override {
        const auto c = colorsOf(environment());
        const Shape shape = Shape::roundedRectangle(20, CornerStyle::continuous);
        // The width of 236 is set after the padding, so it includes the margins. The border
        // ignores hits because it lies on top of the content.
        return VStack({.spacing = 8, .horizontal = HorizontalAlignment::center},
                      {GuideIcon(icon, 40),
                       Text(title)
                           .font(Font::system(11.5, FontWeight::bold))
                           .multilineTextAlignment(TextAlignment::center)
                           .fixedSize(false, true),
                       detail ? View(Text(*detail)
                                         .font(Font::system(10))
                                         .foreground(c.secondaryLabel)
                                         .multilineTextAlignment(TextAlignment::center)
                                         .fixedSize(false, true))
                              : EmptyView(),
                       VStack({.spacing = 6, .horizontal = HorizontalAlignment::center}, buttons).padding(Edges::top, 4)})
            .foreground(c.label)
            .padding(EdgeInsets{16, 16, 14, 16})
            .frame({.width = 236})
            .background(shape.fill(c.windowBackground))
            .overlay(shape.strokeBorder(c.separator, 0.5).allowsHitTesting(false))
            .shadow(Color::black(0.28), 18, 0, 10);
    }
};

// The knob moves by alignment alone. With its padding it is 13 + 1 + 1 = 15 points wide, exactly
// the track's height, so it travels 26 - 15 = 11 points between leading and trailing.
struct MacSwitch final : ComponentOf<MacSwitch> {
    explicit MacSwitch(bool on) : on(on) {}
    bool on;
    View body() const override {
        const auto c = colorsOf(environment());
        return ZStack(on ? Alignment::trailing() : Alignment::leading(),
                      {Shape::capsule(CornerStyle::continuous).fill(on ? c.accent : c.quaternaryLabel),
                       Shape::circle()
                           .fill(Color::white())
                           .frame({.width = 13, .height = 13})
                           .padding(1)
                           .shadow(Color::black(0.25), 1, 0, 0.5)})
            .frame({.width = 26, .height = 15})
            .animation(Motion::move(0.35), on)
            .accessibilityHidden();
    }
};

// `width` is that of the text bar only. The 14-point icon and the side padding of 4 match the
// selected row in the sidebar, which keeps their icons in one column.
View placeholderRow(double width, const SystemColors& c) {
    return HStack({.spacing = 5, .vertical = VerticalAlignment::center},
                  {Shape::roundedRectangle(3.5, CornerStyle::continuous).fill(c.quaternaryLabel).frame({.width = 14, .height = 14}),
                   Shape::capsule(CornerStyle::continuous).fill(c.quaternaryLabel).frame({.width = width, .height = 5})})
        .padding(Edges::horizontal, 4);
}

// Two parts of the frame drive this picture: `travel` lights up the app's row and `acted` flips
// its switch. The size is fixed at 330 by 178, so the sidebar's 104 and the divider's 0.5 leave
// 225.5 points for the pane.
struct SettingsWindowView final : ComponentOf<SettingsWindowView> {
    SettingsWindowView(GuideFrame frame, ScreenRecordingText text, GuideIconImage icon)
        : frame(frame), text(std::move(text)), icon(std::move(icon)) {}
    GuideFrame frame;
    ScreenRecordingText text;
    GuideIconImage icon;
    View body() const override {
        const auto c = colorsOf(environment());
        auto dot = [](std::uint32_t hex) { return Shape::circle().fill(Color::hex(hex)).frame({.width = 7, .height = 7}); };
        View selected = HStack({.spacing = 5, .vertical = VerticalAlignment::center},
                               {Symbol("hand.raised.fill")
                                    .font(Font::system(7, FontWeight::bold))
                                    .foreground(Color::white())
                                    .frame({.width = 14, .height = 14})
                                    .background(Shape::roundedRectangle(3.5, CornerStyle::continuous).fill(Color::hex(0x3478F6))),
                                Text(text.privacy).font(Font::system(8.5, FontWeight::medium)).lineLimit(1).minimumScaleFactor(0.7)})
                            .padding(Edges::vertical, 3)
                            .padding(Edges::horizontal, 4)
                            .frame({.maxWidth = infinity, .alignment = Alignment::leading()})
                            .background(Shape::roundedRectangle(5, CornerStyle::continuous).fill(c.accent.opacity(0.18)));
        // The bar widths are fractions of 64 points, such as 0.7 * 64 = 44.8, uneven so that they
        // look like words. The selected row stands fourth.
        View sidebar = VStack({.spacing = 6, .horizontal = HorizontalAlignment::leading},
                              {HStack({.spacing = 4}, {dot(0xFF5F57), dot(0xFEBC2E), dot(0x28C840)}).padding(Edges::bottom, 6),
                               placeholderRow(0.7 * 64, c), placeholderRow(0.5 * 64, c), placeholderRow(0.62 * 64, c),
                               selected, placeholderRow(0.55 * 64, c), placeholderRow(0.66 * 64, c)})
                           .padding(EdgeInsets{9, 8, 8, 6})
                           .frame({.width = 104, .maxHeight = infinity})
                           .background(Shape::rectangle().fill(c.underPage.opacity(0.5)));
        // The row is highlighted only when the pointer has finished its flight: a travel of 0.99
        // leaves it plain, and exactly 1 counts as arrived.
        const bool arrived = frame.travel >= 1;
        View otherApp = HStack({.spacing = 7, .vertical = VerticalAlignment::center},
                               {Shape::roundedRectangle(5, CornerStyle::continuous).fill(c.quaternaryLabel).frame({.width = 20, .height = 20}),
                                Shape::capsule(CornerStyle::continuous).fill(c.quaternaryLabel).frame({.width = 60, .height = 6}),
                                Spacer(4), MacSwitch(true)})
                            .padding(Edges::vertical, 5)
                            .padding(Edges::horizontal, 8)
                            .opacity(0.6);
        // Only the switch is marked as the target, not the row, so the pointer ends on the
        // switch's middle. The highlight is present at opacity 0 before arrival, which lets it
        // fade in instead of popping up.
        View thisApp = HStack({.spacing = 7, .vertical = VerticalAlignment::center},
                              {GuideIcon(icon, 20), Text(std::string(core::Copy::appName)).font(Font::system(10, FontWeight::medium)),
                               Spacer(4), guideTarget(MacSwitch(frame.acted))})
                           .padding(Edges::vertical, 5)
                           .padding(Edges::horizontal, 8)
                           .background(Shape::roundedRectangle(6, CornerStyle::continuous).fill(c.accent.opacity(arrived ? 0.12 : 0)))
                           .animation(Animation::easeOut(Motion::reduce() ? 0.15 : 0.25), arrived);
        const Shape listShape = Shape::roundedRectangle(8, CornerStyle::continuous);
        View list = VStack({.spacing = 0}, {otherApp, Shape::rectangle().fill(c.separator).frame({.height = 0.5}).padding(Edges::leading, 30), thisApp})
                        .background(listShape.fill(c.controlBackground))
                        .overlay(listShape.strokeBorder(c.separator, 0.5).allowsHitTesting(false));
        // The summary may wrap to three lines. The spacer at the end takes up what height is left,
        // keeping the texts and the list at the top of the fixed window.
        View pane = VStack({.spacing = 7, .horizontal = HorizontalAlignment::leading},
                           {HStack({.spacing = 4, .vertical = VerticalAlignment::center},
                                   {Symbol("chevron.left").font(Font::system(9, FontWeight::semibold)).foreground(c.tertiaryLabel),
                                    Text(text.header).font(Font::system(11, FontWeight::bold)).lineLimit(1).minimumScaleFactor(0.8)}),
                            Text(text.summary).font(Font::system(8.5)).foreground(c.secondaryLabel).lineLimit(3).fixedSize(false, true),
                            list, Spacer(0)})
                        .padding(10);
        const Shape windowShape = Shape::roundedRectangle(12, CornerStyle::continuous);
        // The clip has to come before the shadow, or it would cut the shadow off at the window's
        // edge.
        return HStack({.spacing = 0}, {sidebar, Shape::rectangle().fill(c.separator).frame({.width = 0.5}), pane})
            .foreground(c.label)
            .frame({.width = 330, .height = 178})
            .background(Shape::rectangle().fill(c.windowBackground))
            .clipShape(windowShape)
            .overlay(windowShape.strokeBorder(c.separator, 0.5).allowsHitTesting(false))
            .shadow(Color::black(0.25), 16, 0, 8);
    }
};

}  // namespace

// Both branches give a square of the same `size`, so a missing icon doesn't shift the layout
// around it. The corner radius scales along: 40 points give 8.8.
View GuideIcon(const GuideIconImage& image, double size) {
    if (image) return View(RasterImage(*image).resizable().interpolation(true)).frame({.width = size, .height = size});
    return Shape::roundedRectangle(size * 0.22, CornerStyle::continuous)
        .fill(Color::hex(0x3867E8))
        .frame({.width = size, .height = size});
}

View RequestAlert(const GuideFrame& frame, const ScreenRecordingText& text, const GuideIconImage& icon) {
    // `pressed || acted` keeps the button down after the click has taken effect, for as long as
    // the frame stays acted, instead of letting it spring back.
    return MacAlertView(icon, text.promptTitle, text.promptDetail,
                        {guideTarget(AlertButtonView(text.openSettings, true, frame.pressed || frame.acted)),
                         AlertButtonView(text.deny, false, false)});
}

View QuitAlert(const GuideFrame& frame, const ScreenRecordingText& text, const GuideIconImage& icon) {
    // The same build as the request alert, but without a detail line. The later button is never
    // shown pressed and is not a target.
    return MacAlertView(icon, text.quitTitle, std::nullopt,
                        {guideTarget(AlertButtonView(text.quitReopen, true, frame.pressed || frame.acted)),
                         AlertButtonView(text.later, false, false)});
}

View SettingsWindow(const GuideFrame& frame, const ScreenRecordingText& text, const GuideIconImage& icon) {
    return SettingsWindowView(frame, text, icon);
}

}  // namespace tarnhollow::ui
