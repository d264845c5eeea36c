/*
 * Builds both cards as view trees worked out afresh on each pass from what the flow holds, so
 * nothing drawn here is written back to the prompt or the check. A button captures the shared flow
 * pointer and calls it; the next look of the card follows from what the flow reports afterwards.
 * For the permission card the step picks the pill colour, the art, the extra settings button and
 * whether the primary button can be pressed. For the pre-launch check the issue and the resolving
 * flag do that work. The one piece of local state is whether the facts list is unfolded.
 */
#include "TarnhollowUI/Sheet/PermissionViews.h"

#include <numbers>

#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Copy/Copy.h"
#include "TarnhollowUI/Components/AppIcon.h"
#include "TarnhollowUI/Components/BrandMark.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Components/ConnectionArt.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Surface.h"

namespace tarnhollow::ui {

using namespace platform::views;
namespace Copy = core::Copy;
using Step = core::AppFlow::Permission::Step;
using Origin = core::AppFlow::Permission::Origin;

// The switch names every step and has no default, so a compiler that warns about unhandled
// enumerators points here when a step is added. permissionArt switches over the same steps, and
// the two must tell the same story: denied is the warning colour here and the refused picture
// there.
Color PermissionView::statusColor(const Palette& p, Step step) {
    switch (step) {
        case Step::explain: return p.sub;
        case Step::waiting: return p.accent;
        case Step::denied: return p.warn;
        case Step::granted: return p.ok;
    }
    // Reached just for a value outside the four cases. Without it the function could run off its
    // end, which is undefined behaviour; the fallback is the same quiet colour as explain.
    return p.sub;
}

namespace {

// Translates the flow's step into the art's own state, so ConnectionArt needs no knowledge of
// permissions. Idle doubles as the fallback for a value outside the enumerators.
ConnectionArtInputs::State permissionArt(Step step) {
    using State = ConnectionArtInputs::State;
    switch (step) {
        case Step::explain: return State::idle;
        case Step::waiting: return State::asking;
        case Step::denied: return State::refused;
        case Step::granted: return State::connected;
    }
    return State::idle;
}

}  // namespace

View PermissionView::body() const {
    // Asked for ahead of the early return below, so every pass through body requests this state,
    // with or without a prompt.
    auto factsOpen = state<bool>(false);
    const auto& prompt = flow->permission();
    if (!prompt) return EmptyView();
    const auto& p = environment().get<PaletteKey>();
    // The actions below copy this shared pointer instead of capturing prompt, a local reference
    // that must not be used once body has returned. A click can come much later, and by then the
    // flow may hold another prompt or none.
    auto model = flow;
    const Step step = prompt->step;

    // Denied is the one step with its own explanation; explain, waiting and granted share the
    // reason text. The vertical fixedSize lets a long sentence wrap to its full height instead of
    // being cut short.
    View texts = VStack({.spacing = 6},
                        {Text(Copy::letUse(prompt->browser.name))
                             .font(Font::system(21, FontWeight::semibold))
                             .tracking(-0.3),
                         Text(step == Step::denied ? Copy::permissionDenied(prompt->browser)
                                                   : Copy::permissionWhy(prompt->browser))
                             .font(Font::system(14))
                             .foreground(p.sub)
                             .fixedSize(false, true)})
                     .multilineTextAlignment(TextAlignment::center);
    // Each button keeps its own identity while Open Settings comes and goes
    // between them, so the primary button is never laid out in its place.
    ViewList buttons{View(OutlineButton({.label = Text("Back").font(Font::system(14)),
                                         .action = [model] { model->backToSheet(); }}))
                         .accessibilityIdentifier("permission-back")
                         .id("permission-back")};
    // Denied gives the row three buttons, in the order Back, Open Settings, primary; the other
    // steps give it two.
    if (step == Step::denied) {
        buttons.append(View(OutlineButton({.label = Text(std::string(Copy::openSettingsShort)).font(Font::system(14)),
                                           .expand = true,
                                           .action = [model] { model->openPermissionSettings(); }}))
                           .accessibilityIdentifier("open-settings")
                           .id("open-settings"));
    }
    // While the step is waiting the button stays in its place but is disabled, so the request
    // cannot be sent a second time from here before it is answered.
    buttons.append(View(PrimaryButton({.label = Text(prompt->primaryLabel()).font(Font::system(14, FontWeight::medium)),
                                       .enabled = step != Step::waiting,
                                       .action = [model] { model->permissionPrimary(); }}))
                       .accessibilityIdentifier("permission-primary")
                       .id("permission-primary"));

    const bool open = *factsOpen;
    // The chevron turns by pi radians, half a turn, so it points up when the list is open. The
    // rectangular content shape makes the gap between the words and the chevron clickable too.
    View toggleLabel = HStack({.spacing = 5, .vertical = VerticalAlignment::center},
                              {Text(std::string(Copy::whatChanges)).font(Font::system(12, FontWeight::medium)),
                               Symbol("chevron.down")
                                   .font(Font::system(9, FontWeight::bold))
                                   .rotationEffect(open ? std::numbers::pi : 0)})
                           .foreground(p.sub)
                           .contentShape(Shape::rectangle());
    View toggle = Button(
                      [factsOpen] {
                          // Read at the click, not taken from the pass that drew the button, so a
                          // changed motion setting counts at once. The same goes for the flag: the
                          // new value is the opposite of what the state holds now, not of the
                          // drawn copy in open.
                          const bool reduce = Motion::reduce();
                          withAnimation(reduce ? Animation::easeInOut(0.15) : Animation::spring(0.35, 0.85),
                                        [&] { factsOpen.set(!factsOpen.get()); });
                      },
                      toggleLabel)
                      .buttonStyle(BareButton::make())
                      .accessibilityIdentifier("session-facts");
    ViewList facts{toggle};
    if (open) {
        ViewList chips;
        // Each chip is identified by its text, so two facts with the same text would share one
        // identity.
        for (const auto& fact : Copy::sessionFacts) {
            chips.append(View(FactChip({.symbol = std::string(fact.symbol), .text = std::string(fact.text)}))
                             .transition(Transition::opacity().combined(Transition::move(Edge::top)))
                             .id(std::string(fact.text)));
        }
        // Two equal columns, so five facts would fill three rows with the last one half empty. The
        // grid is added just while open, which means folding removes the chips and lets their
        // transition play.
        facts.append(LazyVGrid({GridItem{.minimum = 10, .spacing = 6}, GridItem{.minimum = 10, .spacing = 6}}, 6.0, chips));
    }

    const bool reduce = Motion::reduce();
    // The animation is tied to step, so it covers Open Settings joining or leaving the row.
    // Folding the facts does not change step and brings its own animation from the toggle.
    View card = VStack({.spacing = 18},
                       {View(ConnectionArt({.request = permissionArt(step),
                                            .trailing = AppIcon({.bundleID = prompt->browser.bundleID, .size = 56})}))
                            .padding(Edges::top, 6),
                        texts,
                        View(StatusPill({.text = prompt->status(), .color = statusColor(p, step)}))
                            .accessibilityIdentifier("permission-status"),
                        HStack({.spacing = 8, .vertical = VerticalAlignment::center}, buttons),
                        VStack({.spacing = 10}, facts)})
                    .padding(EdgeInsets{24, 22, 16, 22})
                    .frame({.width = 400})
                    .animation(reduce ? Animation::easeInOut(0.15) : Animation::spring(0.4, 0.85), step);
    // Contain keeps the children as separate elements inside "permission"; merging them would hide
    // the identifiers of the buttons and the pill.
    return surface(card, SurfaceStyle::glass, 22)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("permission");
}

std::string PreflightView::subject(const core::AppFlow::Preflight& check) {
    if (check.issue) return check.issue->browser.name;
    using core::PlanTarget;
    std::vector<std::string> names;
    // Tabs and window targets reach their browser through the window, whole-browser and pages
    // targets hold it directly. Any other target adds no name, so a new kind of browser target
    // needs a branch here to be mentioned.
    for (const auto& target : check.plan.targets) {
        if (const auto* tabs = target.as<PlanTarget::BrowserTabs>()) {
            names.push_back(tabs->window.browser.name);
        } else if (const auto* window = target.as<PlanTarget::BrowserWindow>()) {
            names.push_back(window->window.browser.name);
        } else if (const auto* whole = target.as<PlanTarget::BrowserWhole>()) {
            names.push_back(whole->browser.name);
        } else if (const auto* pages = target.as<PlanTarget::BrowserPages>()) {
            names.push_back(pages->browser.name);
        }
    }
    // One browser in the plan is enough to leave the plain apps out. Targets in browser A, app X,
    // browser B and browser A collect A, B, A and end as "A, B"; with app X alone the list is
    // empty and the plan's app names are used.
    names = names.empty() ? check.plan.appNames() : Copy::distinct(names);
    std::string joined;
    // The separator goes in front of each name once something has been joined, so one name gets no
    // comma and an empty list gives an empty string.
    for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

View PreflightView::body() const {
    const auto& check = flow->preflight();
    if (!check) return EmptyView();
    const auto& p = environment().get<PaletteKey>();
    auto model = flow;
    // Chooses between the two wordings and also blocks the start: with an issue the start button
    // is disabled and the quit button appears.
    const bool issue = check->issue.has_value();
    const auto names = subject(*check);

    ViewList row{Text(issue ? Copy::runningTwice(names) : Copy::onlyOneCopy(names))
                     .font(Font::system(15, FontWeight::semibold)),
                 Text(issue ? Copy::runningTwiceDetail(names) : std::string(Copy::canStart))
                     .font(Font::system(13))
                     .lineSpacing(3)
                     .foreground(p.sub)
                     .fixedSize(false, true)};
    // Resolving disables the button without removing it, so the row keeps its height and a second
    // click cannot ask for the same thing again.
    if (issue) {
        row.append(View(OutlineButton({.label = Text(std::string(Copy::quitSecond)).font(Font::system(13)),
                                       .enabled = !check->resolving,
                                       .action = [model] { model->resolvePreflight(); }}))
                       .accessibilityIdentifier("quit-second")
                       .padding(Edges::top, 4));
    }
    View checkRow = hairline(VStack({.spacing = 6, .horizontal = HorizontalAlignment::leading}, row)
                                 .padding(EdgeInsets{14, 16, 14, 16})
                                 .frame({.maxWidth = infinity, .alignment = Alignment::leading()}),
                             p.hairline, 12);
    // Starting needs both no issue and no resolving in progress. When an issue has gone but
    // resolving is still set, the quit button is no longer drawn and the start button waits for
    // the flag to clear.
    View buttons = HStack({.spacing = 8, .vertical = VerticalAlignment::center},
                          {View(OutlineButton({.label = Text("Back").font(Font::system(14)),
                                               .action = [model] { model->backToSheet(); }})),
                           View(PrimaryButton({.label = Text("Start session").font(Font::system(14, FontWeight::semibold)),
                                               .enabled = !issue && !check->resolving,
                                               .action = [model] { model->preflightStart(); }}))
                               .accessibilityIdentifier("preflight-start")});
    const bool reduce = Motion::reduce();
    // Padding of 26 on both sides inside a width of 440 leaves 388 for the content, which the
    // check row fills. The animation follows issue, so a change of resolving alone does not
    // trigger it.
    View card = VStack({.spacing = 14, .horizontal = HorizontalAlignment::leading},
                       {VStack({.spacing = 4, .horizontal = HorizontalAlignment::leading},
                               {Text(std::string(issue ? Copy::fixFirst : Copy::allClear))
                                    .font(Font::system(22, FontWeight::semibold))
                                    .tracking(-0.22),
                                Text(std::string(Copy::nothingHidden)).font(Font::system(14)).foreground(p.sub)}),
                        checkRow, buttons})
                    .padding(26)
                    .frame({.width = 440})
                    .animation(reduce ? Animation::easeInOut(0.15) : Animation::spring(0.4, 0.85), issue);
    return surface(card, SurfaceStyle::glass, 20)
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("preflight");
}

}  // namespace tarnhollow::ui
