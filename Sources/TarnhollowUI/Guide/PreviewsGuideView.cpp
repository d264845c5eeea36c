/*
 * Plays the guide as a film whose picture follows from the seconds since a stored start time, and
 * lays out the setup page around it. `PreviewsGuideView::body` turns the elapsed time into a
 * frame, from which the stage draws the current window and the caption its texts and step dots.
 * The window publishes the bounds of its target control, and the stage reads them back to place
 * the pointer on top. Moving through the film means rewriting the start time: a dot, a changed
 * restart token and becoming active all do just that. The setup page takes its state from the flow
 * model and sends its buttons' actions back to it.
 */
#include "TarnhollowUI/Guide/PreviewsGuideView.h"

#include <cmath>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/BrandImages.h"
#include "TarnhollowUI/Components/BrandMark.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/Switch.h"
#include "TarnhollowUI/Theme/Motion.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
namespace Guide = core::PreviewsGuide;
using Step = Guide::Step;

// Moves the tip along a quadratic curve from a start point chosen by step to the middle of the
// target. On a 400 by 200 stage in the allow step the start is (360, 192); with the target's
// middle at (200, 100) the control point is (306, 90), and a travel of 0.5 gives (293, 118).
// Travel 0 gives exactly the start and 1 exactly the target. `target` and `stage` must be in the
// same coordinate space.
Point guidePointerTip(const GuideFrame& frame, Rect target, Size stage) {
    Point start;
    // Starts are fractions of the stage, so they hold at any width. The default serves the reopen
    // step; the done step falls here too, but `guideStage` draws no pointer for it.
    switch (frame.step) {
        case Step::allow: start = {stage.width * 0.9, stage.height * 0.96}; break;
        case Step::switchOn: start = {stage.width * 0.35, stage.height * 0.98}; break;
        default: start = {stage.width * 0.92, stage.height * 0.12}; break;
    }
    const Point end{target.midX(), target.midY()};
    // y grows downwards, so `min` picks the higher of the two ends. Bending the curve above that
    // point and 26 to the right makes the flight an arc and not a straight line.
    const Point control{(start.x + end.x) / 2 + 26, std::min(end.y, start.y) - 10};
    const double t = frame.travel;
    return start * ((1 - t) * (1 - t)) + control * (2 * t * (1 - t)) + end * (t * t);
}

namespace {

// The start time is subtracted from the time `TimelineView` hands in, so whatever is stored as a
// start must come from the same clock as that one.
double mainLoopSeconds() { return platform::dispatch::nanosToSeconds(platform::dispatch::RunLoop::main().now()); }

// The arrow pointer, its tip at `tip`.
View guidePointer(const GuideFrame& frame, Point tip) {
    const double side = 20;
    // The arrow's tip sits near the top-left corner of its square.
    const Point hot{side * 0.28, side * 0.12};
    // `position` places the middle of the square, so the tip's offset is taken off and half the
    // side added. The offset is (5.6, 2.4), which puts the middle at (104.4, 57.6) for a tip at
    // (100, 50). The press shrinks the arrow around that same tip, so it stays on the control
    // while the rest gets smaller.
    return Symbol("cursorarrow")
        .font(Font::system(side))
        .foreground(Color::black())
        .frame({.width = side, .height = side})
        .scaleEffect(frame.pressed ? 0.85 : 1, UnitPoint{hot.x / side, hot.y / side})
        .shadow(Color::black(0.25), 2, 0, 1)
        .animation(Animation::easeOut(0.12), frame.pressed)
        .position(tip.x - hot.x + side / 2, tip.y - hot.y + side / 2)
        .allowsHitTesting(false);
}

// The closing picture: the app's icon with a check badge, above the before and after cards. It
// publishes no target, since nothing is left to click.
View guideResult(const GuideIconImage& icon) {
    // The white disc is 2 points smaller on each side than the 22-point badge, so it backs the
    // check mark without showing as a rim. The offset pushes the badge past the icon's corner.
    View badge = ZStack({Shape::circle().fill(Color::white()).padding(2),
                         Symbol("checkmark.circle.fill", Color::white())
                             .font(Font::system(20, FontWeight::semibold))
                             .foreground(Color::hex(0x34C759))})
                     .frame({.width = 22, .height = 22})
                     .offset(6, 6);
    return VStack({.spacing = 10, .horizontal = HorizontalAlignment::center},
                  {ZStack(Alignment::bottomTrailing(), {GuideIcon(icon, 58), badge}), BeforeAfter().scaleEffect(0.86)});
}

// Goes by `frame.step` alone. There is no default label, so a compiler with switch warnings on can
// point out a step added later and not handled here.
View guideWindow(const GuideFrame& frame, const ScreenRecordingText& text, const GuideIconImage& icon) {
    switch (frame.step) {
        case Step::allow: return RequestAlert(frame, text, icon);
        case Step::switchOn: return SettingsWindow(frame, text, icon);
        case Step::reopen: return QuitAlert(frame, text, icon);
        case Step::done: break;
    }
    return guideResult(icon);
}

// Stacks the background and the step windows, then lays the pointer over them. The overlay is
// built from the published anchor, so the pointer follows the control wherever the text of the
// current language has pushed it.
View guideStage(const GuideFrame& frame, const ScreenRecordingText& text, const GuideIconImage& icon, bool dark) {
    const LinearGradient ground{.stops = stopsOf(dark ? std::vector{Color::hex(0x1B2340), Color::hex(0x352A4F)}
                                                      : std::vector{Color::hex(0xC9D6F5), Color::hex(0xE9D9EE)}),
                                .start = UnitPoint::topLeading(),
                                .end = UnitPoint::bottomTrailing()};
    // One slot a step: the new window grows in while the old one fades.
    ViewList windows{Shape::rectangle().fill(ground)};
    for (const auto step : Guide::allSteps) {
        // Each slot is given the window of the frame's current step; `step` only decides which
        // slot shows it. The change of slot is what makes a new step count as one view leaving and
        // another arriving, which the transitions need.
        windows.append(when(frame.step == step, guideWindow(frame, text, icon)
                                                    .transition(Transition::asymmetric(
                                                        Transition::scale(0.94).combined(Transition::opacity()),
                                                        Transition::opacity()))));
    }
    const Shape clip = Shape::roundedRectangle(16, CornerStyle::continuous);
    return ZStack(windows)
        .animation(Motion::move(0.45), static_cast<int>(frame.step))
        .overlayPreferenceValue<GuideTarget>([frame](const GuideTarget::Value& target) {
            // The target is empty until some view publishes one.
            if (!target || frame.step == Step::done) return EmptyView();
            const auto anchor = *target;
            // The anchor is resolved here because the proxy gives both the control's bounds and
            // the stage's size in one space, as `guidePointerTip` needs. The closures hold copies
            // of frame and anchor, so they don't depend on this call's locals.
            return GeometryReader([frame, anchor](const GeometryProxy& proxy) {
                return guidePointer(frame, guidePointerTip(frame, proxy[anchor], proxy.size));
            });
        })
        .frame({.height = 236, .maxWidth = infinity})
        .clipShape(clip)
        .overlay(clip.strokeBorder(Color::black(0.08), 0.5).allowsHitTesting(false));
}

// Draws the numbered step dots and the text of the current step. A dot only reports its step
// through `jump`; the highlight moves when a later frame carries the new step.
View guideCaption(const GuideFrame& frame, const ScreenRecordingText& text, const std::function<void(Step)>& jump,
                  const Palette& p) {
    // The button name comes from the same texts as the drawn alerts, so the caption and the
    // picture name a button alike in any language.
    const auto caption = Copy::previewsGuide(frame.step, frame.step == Step::allow ? text.openSettings : text.quitReopen);
    ViewList dots;
    for (const auto step : Guide::allSteps) {
        // The done step gets no dot, so while it is showing no dot is highlighted.
        if (step == Step::done) continue;
        const bool current = step == frame.step;
        // The number is the enum's value plus one, as is the one in the identifier below. Both
        // rely on the first step having the value 0 and the others following in order.
        View dot = Text(std::to_string(static_cast<int>(step) + 1))
                       .font(Typeface::numerals(11, FontWeight::semibold))
                       .foreground(current ? p.accentInk : p.sub)
                       .frame({.width = 20, .height = 20})
                       .background(Shape::circle().fill(current ? p.accent : p.hover))
                       .contentShape(Shape::circle())
                       .animation(Animation::easeOut(Motion::reduce() ? 0.15 : 0.25), current);
        dots.append(View(Button([jump, step] { jump(step); }, dot).buttonStyle(PressScale::make(0.94)))
                        .accessibilityIdentifier("previews-guide-step-" + std::to_string(static_cast<int>(step) + 1)));
    }
    // One slot a step, so the texts of a new step fade in over the old.
    ViewList texts;
    for (const auto step : Guide::allSteps) {
        // As on the stage, every slot holds the current caption and the condition picks the one
        // that shows. The single line that may shrink keeps the row's height steady from step to
        // step.
        texts.append(when(frame.step == step,
                          VStack({.spacing = 1, .horizontal = HorizontalAlignment::leading},
                                 {Text(caption.title).font(Font::system(13.5, FontWeight::semibold)).lineLimit(1).minimumScaleFactor(0.8),
                                  Text(caption.detail).font(Font::system(11.5)).foreground(p.sub).lineLimit(1).minimumScaleFactor(0.8)})
                              .transition(Transition::opacity())));
    }
    return HStack({.spacing = 12, .vertical = VerticalAlignment::center},
                  {HStack({.spacing = 6}, dots), ZStack(Alignment::leading(), texts), Spacer(0)})
        .padding(Edges::horizontal, 4)
        .animation(Animation::easeOut(Motion::reduce() ? 0.15 : 0.3), static_cast<int>(frame.step));
}

}  // namespace

// Two optional values pin the view down: `fixedText` replaces the system's words and stops them
// from being read, and `fixedTime` replaces the running clock with one still frame.
View PreviewsGuideView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const bool dark = environment().colorScheme == ColorScheme::dark;
    auto start = state<double>(mainLoopSeconds());
    // Begins with the English texts so that there is something to draw at once; the loaded ones
    // replace them later and the film goes on from where it is.
    auto text = state<ScreenRecordingText>(fixedText.value_or(ScreenRecordingText::english(std::string(Copy::appName))));
    const auto shownText = fixedText.value_or(*text);
    // Backdates the start so that the elapsed time equals the step's own beginning. If a step
    // begins 4 seconds in and the clock reads 100, the start becomes 96 and the film carries on
    // from second 4.
    auto jump = [start](Step step) { start.set(mainLoopSeconds() - Guide::start(step)); };
    // Captures everything by value, because the timeline calls it again after this body has
    // returned. Only the start time is read fresh on each tick.
    auto content = [shownText, icon = icon, jump, p, dark](const GuideFrame& frame) {
        return VStack({.spacing = 12, .horizontal = HorizontalAlignment::center},
                      {guideStage(frame, shownText, icon, dark), guideCaption(frame, shownText, jump, p)});
    };
    // The still frame is asked for with `false` where the running film passes the reduced-motion
    // setting, so which frame it gives depends on the time alone. The running film ticks up to 60
    // times a second and is paused while the view is not active.
    View film = fixedTime ? content(Guide::frame(*fixedTime, false))
                          : View(TimelineView(1.0 / 60, !active, [content, start](double time) {
                                return content(Guide::frame(time - *start, Motion::reduce()));
                            }));
    // The system's words in the person's language replace the English ones
    // once read, off the main thread.
    auto load = [text, fixed = fixedText.has_value()] {
        // The callback arrives on the main run loop, possibly well after the view appeared. It
        // captures the state handle and not the view.
        if (!fixed) loadCurrentScreenRecordingText([text](const ScreenRecordingText& read) { text.set(read); });
    };
    return film.onAppear(load)
        .onChange<std::int64_t>(restartToken, [start](const std::int64_t&, const std::int64_t&) {
                   // Neither value of the token is looked at: any change, up or down, plays the
                   // film from the beginning.
                   start.set(mainLoopSeconds());
               })
        .onChange<bool>(active,
                        [start](const bool&, const bool& now) {
                            // The clock runs on while the film is paused, so without this reset
                            // the pause would count as elapsed time and the film would resume
                            // somewhere further on. Becoming inactive changes nothing, which
                            // leaves the last picture standing.
                            if (now) start.set(mainLoopSeconds());
                        })
        .accessibilityElement(ChildrenMode::ignore)
        .accessibilityLabel(std::string(Copy::previewsGuideSummary))
        .accessibilityIdentifier("previews-guide");
}

// ---- The setup page ---------------------------------------------------------

namespace {

// A miniature window: a 12-point title bar and 84 points of content make up the height of 96. The
// colours are fixed and not taken from the palette, so the card looks the same in light and dark.
View beforeAfterCard(View content) {
    auto dot = [](int r, int g, int b) { return Shape::circle().fill(Color::rgb8(r, g, b)).frame({.width = 5, .height = 5}); };
    const Shape shape = Shape::roundedRectangle(9, CornerStyle::continuous);
    return VStack({.spacing = 0},
                  {HStack({.spacing = 3}, {dot(255, 95, 87), dot(254, 188, 46), dot(40, 200, 64), Spacer()})
                       .padding(Edges::horizontal, 6)
                       .frame({.height = 12})
                       .background(Shape::rectangle().fill(Color::rgb8(236, 237, 240))),
                   content.frame({.height = 84, .maxWidth = infinity})})
        .frame({.width = 150, .height = 96})
        .clipShape(shape)
        .overlay(shape.strokeBorder(Color::black(0.15), 0.5).allowsHitTesting(false));
}

View beforeAfterBar(double width, double height, Color color) {
    return Shape::roundedRectangle(2, CornerStyle::continuous).fill(color).frame({.width = width, .height = height});
}

// Stands for a drawn preview: one block and three plain bars. The bars are fractions of 118
// points, the longest 106.2, and fit into the 130 left by the padding of 10 on each side of the
// 150-point card.
View drawnContent() {
    return VStack({.spacing = 6, .horizontal = HorizontalAlignment::leading},
                  {Shape::roundedRectangle(4, CornerStyle::continuous).fill(Color::rgb8(232, 116, 59)).frame({.width = 16, .height = 16}),
                   beforeAfterBar(0.9 * 118, 5, Color::rgb8(228, 229, 233)), beforeAfterBar(0.7 * 118, 5, Color::rgb8(228, 229, 233)),
                   beforeAfterBar(0.5 * 118, 5, Color::rgb8(228, 229, 233))})
        .padding(10)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(Shape::rectangle().fill(Color::white()));
}

// Stands for a real preview: a picture with dark and grey text bars below it. The same card and
// white ground as `drawnContent` make the content the only difference between the two.
View realContent() {
    const LinearGradient sky{.stops = stopsOf({Color::rgb8(109, 140, 184), Color::rgb8(224, 163, 60)}),
                             .start = UnitPoint::topLeading(),
                             .end = UnitPoint::bottomTrailing()};
    // The ridge is measured up from the bottom edge and is 34 points high, the height given to the
    // picture below, so that `y0` is its top edge. The peaks stand 20 and 26 points above the
    // bottom, at 38 and 96 points from the left. The x values are fixed and don't stretch with the
    // width.
    const Shape hills = Shape::custom([](const Rect& r, const std::vector<double>&) {
        PathData path;
        const double y0 = r.maxY() - 34;
        path.moveTo({r.minX() + 0, y0 + 34});
        path.lineTo({r.minX() + 38, y0 + 14});
        path.lineTo({r.minX() + 64, y0 + 26});
        path.lineTo({r.minX() + 96, y0 + 8});
        path.lineTo({r.minX() + 130, y0 + 34});
        path.close();
        return path;
    });
    View picture = ZStack({Shape::rectangle().fill(sky), hills.fill(Color::white(1, 0.35))})
                       .frame({.height = 34, .maxWidth = infinity})
                       .clipShape(Shape::roundedRectangle(3, CornerStyle::continuous));
    return VStack({.spacing = 5, .horizontal = HorizontalAlignment::leading},
                  {picture, beforeAfterBar(96, 6, Color::rgb8(29, 29, 31)), beforeAfterBar(118, 4, Color::rgb8(185, 187, 194)),
                   beforeAfterBar(84, 4, Color::rgb8(185, 187, 194))})
        .padding(8)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
        .background(Shape::rectangle().fill(Color::white()));
}

// Tries the chosen style, then frost, then gives nothing, in which case `GuideIcon` draws its
// plain square. A style without an image therefore never leaves a hole in the guide.
GuideIconImage setupIcon(core::AppIconStyle style) {
    const auto& icons = BrandImages::icons();
    if (auto found = icons.find(style); found != icons.end()) return found->second;
    if (auto frost = icons.find(core::AppIconStyle::frost); frost != icons.end()) return frost->second;
    return std::nullopt;
}

}  // namespace

View BeforeAfter::body() const {
    const auto& p = environment().get<PaletteKey>();
    // The left card is paler and smaller and the right one has a glow, which leads the eye to the
    // result. The group is hidden from assistive technology because it is only an illustration.
    return HStack({.spacing = 12, .vertical = VerticalAlignment::center},
                  {beforeAfterCard(drawnContent()).opacity(0.75).scaleEffect(0.92),
                   Symbol("arrow.right").font(Font::system(14, FontWeight::bold)).foreground(p.sub),
                   beforeAfterCard(realContent()).shadow(p.accent.opacity(0.25), 10, 0, 4)})
        .accessibilityHidden();
}

// Shows one of two sets of buttons under the same film and promises: turning previews on, or, once
// the flow is waiting, opening the settings and reopening the app.
View PreviewsSetupPage::body() const {
    const auto& p = environment().get<PaletteKey>();
    // The button closures capture this copy. Naming `flow` in them would capture `this`, and they
    // are called after the body has returned.
    auto model = flow;
    const auto& setup = flow->previewsSetup();
    // An empty setup compares unequal to any value, so a page with no setup under way counts as
    // not waiting and shows the explaining buttons.
    const bool waiting = setup == core::AppFlow::PreviewsSetup::waiting;
    View back = CircleButton({.size = 32,
                              .filled = false,
                              .rotatesOnHover = false,
                              .tooltip = "Back",
                              .action = [model] { model->closePreviewsSetup(); },
                              .label = ChevronLeftGlyph()})
                    .accessibilityIdentifier("back");
    // The title and the back button are separate layers, so the title stays centred on the page
    // and not in the space beside the button.
    View pageBar = ZStack({Text(std::string(Copy::realPreviews)).font(Font::system(17, FontWeight::semibold)).tracking(-0.17),
                           HStack({back, Spacer()})})
                       .frame({.height = 32})
                       .padding(Edges::horizontal, 2);
    ViewList promises;
    for (const auto& promise : Copy::realPreviewsPromises) {
        promises.append(HStack({.spacing = 12, .vertical = VerticalAlignment::center},
                               {Symbol(std::string(promise.symbol))
                                    .font(Font::system(14, FontWeight::medium))
                                    .foreground(p.accent)
                                    .frame({.width = 30, .height = 30})
                                    .background(Shape::circle().fill(p.accent.opacity(0.12))),
                                Text(std::string(promise.text)).font(Font::system(14, FontWeight::medium)), Spacer(0)})
                            .padding(Edges::vertical, 4)
                            .padding(Edges::horizontal, 6));
    }
    // Both blocks are built on each pass, and `when` further down picks which one shows. The two
    // buttons expand and so share the width.
    View waitingBlock =
        VStack({.spacing = 12, .horizontal = HorizontalAlignment::center},
               {StatusPill({.text = std::string(Copy::realPreviewsWaiting), .color = p.accent}),
                HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                       {View(OutlineButton({.label = Text(std::string(Copy::openSettingsShort)).font(Font::system(14)),
                                            .expand = true,
                                            .action = [model] { model->openPreviewSettings(); }}))
                            .accessibilityIdentifier("previews-open-settings"),
                        View(OutlineButton({.label = Text(std::string(Copy::realPreviewsReopen)).font(Font::system(14)),
                                            .expand = true,
                                            .action = [model] { model->relaunchForPreviews(); }}))
                            .accessibilityIdentifier("previews-reopen")})})
            .transition(Transition::opacity().combined(Transition::move(Edge::bottom)));
    // Not now does the same as the back button. The turn-on button takes the width that is left,
    // which makes it the larger of the two.
    View explainBlock =
        HStack({.spacing = 8, .vertical = VerticalAlignment::center},
               {View(OutlineButton({.label = Text(std::string(Copy::notNow)).font(Font::system(14)),
                                    .action = [model] { model->closePreviewsSetup(); }}))
                    .accessibilityIdentifier("previews-not-now"),
                View(PrimaryButton({.label = Text(std::string(Copy::turnOn)).font(Font::system(14, FontWeight::medium)),
                                    .action = [model] { model->turnOnPreviews(); }}))
                    .frame({.maxWidth = infinity})
                    .accessibilityIdentifier("previews-turn-on")})
            .transition(Transition::opacity());
    // The film runs only while a setup is under way, and its token is 1 while waiting and 0
    // otherwise, so entering or leaving the waiting state starts it over. The two `when`
    // conditions are opposites, so exactly one block shows, and the animation is tied to `waiting`
    // so that the swap moves smoothly. With reduced motion a short ease replaces the spring.
    View column =
        VStack({.spacing = 18, .horizontal = HorizontalAlignment::center},
               {pageBar,
                View(PreviewsGuideView(setup.has_value(), waiting ? 1 : 0, setupIcon(flow->preferences().appIcon),
                                       guideTime))
                    .padding(Edges::top, 2),
                VStack({.spacing = 6, .horizontal = HorizontalAlignment::center},
                       {Text(std::string(Copy::realPreviewsTitle)).font(Font::system(21, FontWeight::semibold)).tracking(-0.3),
                        Text(std::string(Copy::realPreviewsWhy)).font(Font::system(14)).foreground(p.sub)})
                    .multilineTextAlignment(TextAlignment::center),
                VStack({.spacing = 6, .horizontal = HorizontalAlignment::center}, promises)
                    .padding(10)
                    .background(Shape::roundedRectangle(14, CornerStyle::continuous).fill(p.hover)),
                Text(std::string(Copy::realPreviewsMacOSName)).font(Font::system(12)).foreground(p.sub),
                when(waiting, waitingBlock), when(!waiting, explainBlock)})
            .padding(EdgeInsets{20, 18, 18, 18})
            .animation(Motion::reduce() ? Animation::easeInOut(0.15) : Animation::spring(0.4, 0.85), waiting);
    // The page scrolls because its height varies with the texts and the block shown. `contain`
    // keeps the buttons inside reachable one by one, unlike the film, which is read as a single
    // element.
    return ScrollView(column).accessibilityElement(ChildrenMode::contain).accessibilityIdentifier("previews-setup");
}

}  // namespace tarnhollow::ui
