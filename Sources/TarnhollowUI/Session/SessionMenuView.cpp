/*
 * Draws the menu of a running session: a status block, a divider and one or two command rows with
 * a shared highlight. Pointer and arrow keys write the same `hovered` state, which decides the lit
 * row and what Return runs. `slides` records whether a highlight was already showing, so it has to
 * be set before `hovered` changes. Row actions call the flow, and without an active session
 * nothing is drawn.
 */
#include "TarnhollowUI/Session/SessionMenuView.h"

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Session/SessionTime.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;

// Browser targets are drawn as a tinted page, taken from the first chosen tab, the window's active
// tab or the first page. Other targets get the app icon.
RowThumbnail::Kind menuThumbnail(const core::PlanTarget& target) {
    using core::PlanTarget;
    // Only the host decides the tint, so two pages of one host look alike.
    auto web = [](const std::string& address) { return RowThumbnail::Web{tintFor(core::URLText::host(address))}; };
    // Built before the tests so that a browser target with no tab or page falls through to it as
    // well.
    RowThumbnail::App icon{target.bundleID()};
    if (const auto* tabs = target.as<PlanTarget::BrowserTabs>()) {
        if (!tabs->tabs.empty()) return web(tabs->tabs.front().tab.url);
    } else if (const auto* window = target.as<PlanTarget::BrowserWindow>()) {
        if (const auto tab = window->window.activeTab()) return web(tab->url);
    } else if (const auto* pages = target.as<PlanTarget::BrowserPages>()) {
        if (!pages->pages.empty()) return web(pages->pages.front().url);
    }
    return icon;
}

namespace {

constexpr const char* sessionMenuSpace = "session-menu";

// `index` must equal the row's position in the list: the highlight compares against it, and Return
// uses the highlight to look the row up.
struct SessionMenuRow {
    int index;
    std::string title, trailing, identifier;
    std::function<void()> action;
};

View sessionMenuProgress(const Palette& p, double done) {
    // The reader supplies the full width, so `done` of 0.5 in a width of 200 fills 100. The lower
    // bound keeps a negative share from giving a negative width.
    return GeometryReader([p, done](const GeometryProxy& proxy) {
               return ZStack(Alignment::leading(), {Shape::capsule().fill(p.track),
                                                    Shape::capsule()
                                                        .fill(p.accent)
                                                        .frame({.width = std::max(0.0, proxy.size.width * done)})
                                                        .animation(Animation::linear(0.3), done)});
           })
        .frame({.height = 4});
}

View sessionMenuStatus(const core::AppFlow& flow, const core::AppFlow::Active& active, const Palette& p) {
    // Read once, so the time left and the progress bar belong to the same moment.
    const auto time = sessionTime(active.clock, flow.now());
    View timeLeft = Text(Copy::left(core::TimeText::clock(time.left)))
                        .tracking(-0.24)
                        .font(Typeface::numerals(24, FontWeight::semibold))
                        .accessibilityIdentifier("menu-time-left");
    View endsAt = Text(Copy::until(flow.endsAtSessionText())).font(Font::system(12)).foreground(p.sub);
    View target =
        HStack({.spacing = 10, .vertical = VerticalAlignment::center},
               {RowThumbnail({.kind = menuThumbnail(active.plan.target()), .width = 36, .height = 24}),
                VStack({.spacing = 0, .horizontal = HorizontalAlignment::leading},
                       {Text(active.plan.title()).font(Font::system(13, FontWeight::medium)).lineLimit(1),
                        Text(active.plan.subtitle()).font(Font::system(11)).foreground(p.sub).lineLimit(1)})});
    return VStack({.spacing = 8, .horizontal = HorizontalAlignment::leading},
                  {HStack({.vertical = VerticalAlignment::firstTextBaseline}, {timeLeft, Spacer(), endsAt}),
                   sessionMenuProgress(p, time.done), target.padding(Edges::top, 4)})
        .padding(EdgeInsets{10, 11, 12, 11});
}

// All rows use the same geometry key, so the highlight moves from the old row to the new one as
// one shape. The rectangular content shape makes the empty middle of a row pressable too.
View sessionMenuRow(const SessionMenuRow& row, const Palette& p, bool lit) {
    View face = HStack({Text(row.title), Spacer(), Text(row.trailing).foreground(lit ? p.accentSub : p.sub)})
                    .font(Font::system(13))
                    .foreground(lit ? p.accentInk : p.ink)
                    .padding(Edges::vertical, 6)
                    .padding(Edges::horizontal, 11)
                    .background(when(lit, Shape::roundedRectangle(7, CornerStyle::continuous)
                                              .fill(p.accent)
                                              .matchedGeometryEffect("menu", sessionMenuSpace)))
                    .contentShape(Shape::rectangle());
    // The highlighted row reads as selected, as a menu's highlighted item does.
    return Button(row.action, face)
        .buttonStyle(BareButton::make())
        .accessibilityAddTraits(lit ? traitSelected : traitNone)
        .accessibilityIdentifier(row.identifier);
}

// The highlight's next row for an arrow key: the first or last row from
// none, else one step, staying within the rows.
std::optional<int> sessionMenuStep(std::optional<int> from, bool down, int count) {
    // An empty list must be caught first: `count - 1` would give -1 as a row, and the clamp below
    // would get an upper bound under its lower one.
    if (count == 0) return std::nullopt;
    if (!from) return down ? 0 : count - 1;
    // No wrapping: with two rows, down from 1 stays at 1 and up from 0 stays at 0.
    return std::clamp(*from + (down ? 1 : -1), 0, count - 1);
}

}  // namespace

View SessionMenuView::body() const {
    // The three states are taken before the early return, so each drawing asks for them in the
    // same order, with or without a session.
    auto hovered = state<std::optional<int>>(std::nullopt);
    auto slides = state<bool>(false);
    auto focused = state<bool>(true);
    const auto& active = flow->active();
    if (!active) return EmptyView();
    const auto& p = environment().get<PaletteKey>();

    auto model = flow;
    // Only the label depends on the difficulty; the action is menuEnd either way.
    std::vector<SessionMenuRow> rows{
        {0, std::string(active->plan.exitMode == core::ExitMode::breaks ? Copy::takeBreak : Copy::endSession),
         std::string(Copy::hotKey), "menu-end", [model] { model->menuEnd(); }}};
    // Feedback comes and goes with its availability. It is last, so its absence leaves the end
    // row's index unchanged.
    if (flow->feedbackAvailable()) {
        rows.push_back({1, std::string(Copy::sendFeedbackMenu), "", "menu-feedback",
                        [model] { model->openFeedback(std::nullopt); }});
    }
    ViewList items;
    for (const auto& row : rows) {
        auto enter = [hovered, slides, index = row.index](bool inside) {
            // Leaving a row is ignored here, so the highlight holds while the pointer passes
            // between rows; leaving the whole list clears it below.
            if (!inside) return;
            // Must read `hovered` before the next line writes it. Coming from outside gives false
            // and the highlight appears in place; coming from another row gives true and it
            // slides.
            slides.set(hovered.get().has_value());
            hovered.set(index);
        };
        items.append(sessionMenuRow(row, p, *hovered == row.index).onHover(enter));
    }
    // With reduced motion the slide becomes a short ease without the spring.
    const Animation slide =
        !*slides ? Animation::none() : (Motion::reduce() ? Animation::easeInOut(0.15) : Animation::spring(0.4, 0.85));
    View commands = VStack({.spacing = 0}, items).animation(slide, *hovered).onHover([hovered](bool inside) {
        if (!inside) hovered.set(std::nullopt);
    });

    const int count = static_cast<int>(rows.size());
    // The handler keeps its own copy of the rows, since the local list ends with this function.
    // `count` was taken from that same list and fits it.
    auto keys = [hovered, slides, rows, count](const KeyPress& press) {
        if (press.key == Key::upArrow || press.key == Key::downArrow) {
            slides.set(hovered.get().has_value());
            hovered.set(sessionMenuStep(hovered.get(), press.key == Key::downArrow, count));
            return KeyResult::handled;
        }
        // Without a highlight Return is passed on. The bound covers a highlight left on row 1
        // after the feedback row has gone: `count` is then 1 and the key is ignored instead of
        // reading past the end.
        if (press.key == Key::returnKey && hovered.get() && *hovered.get() < count) {
            rows[static_cast<std::size_t>(*hovered.get())].action();
            return KeyResult::handled;
        }
        return KeyResult::ignored;
    };

    View divider = Shape::rectangle().fill(p.divider).frame({.height = 1}).padding(EdgeInsets{2, 10, 5, 10});
    View menu = VStack({.spacing = 0}, {sessionMenuStatus(*flow, *active, p), divider, commands})
                    .padding(5)
                    .frame({.width = 300});
    // `focused` starts as true and is bound here, so the menu asks for the keyboard when it opens
    // and the arrow keys work without a click.
    return surface(menu, SurfaceStyle::card, 12)
        .focusable()
        .focused(focused.binding())
        .onKeyPress(keys)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("session-menu");
}

}  // namespace tarnhollow::ui
