/*
 * Creates one window for each surface and keeps all of them in step with the flow. A layout pass
 * reads the screen frames and the flow's state, turns them into a `SurfaceLayout`, and then
 * applies levels, places, sizes and visibility to the windows. Observation loops run the pass
 * again when something it read changes, and another loop redraws the menu-bar item and asks for a
 * pass if the item moved. `lastIcon_`, the item's frame at the latest pass, is what tells a real
 * move from a mere redraw. Mouse and key monitors go the other way and turn desktop events into
 * calls on the flow.
 */
#include "TarnhollowUI/Panels/SurfaceController.h"

#include <algorithm>
#include <cmath>

#include "Platform/Dispatch/Clock.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Views/Input.h"
#include "TarnhollowUI/Panels/SurfaceKeys.h"
#include "TarnhollowUI/Panels/UILog.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace views = platform::views;
using Phase = core::AppFlow::Phase;

namespace {

// The rows below give these values in this order. A row that stops after the shadow leaves
// `keptAtRest` false, and `releaseHiddenPixels` then includes that surface. A surface needs a row,
// since `build` creates windows from the table alone.
struct SurfaceSettings {
    SurfaceID id;
    bool fillsScreen = false;
    platform::graphics::Point entrance{0, 14};
    double duration = 0.42;
    std::int64_t level = 3;  // above the main-menu level
    bool shadow = true;
    // Keeps its pixels at rest: the sheet and the tabs and hover card beside
    // it, so a click on the menu-bar item shows the sheet as fast as ever.
    bool keptAtRest = false;
};

// Each surface's entrance, length, level, shadow and whether it keeps its
// pixels at rest.
constexpr SurfaceSettings settings[] = {
    {SurfaceID::sheet, false, {0, 14}, 0.42, 3, true, true},  {SurfaceID::tabs, false, {-16, 0}, 0.5, 3, true, true},
    {SurfaceID::hover, false, {-10, 0}, 0.42, 3, true, true}, {SurfaceID::permission, false, {0, 14}, 0.42, 3, true},
    {SurfaceID::preflight, false, {0, 14}, 0.42, 3, true},    {SurfaceID::menu, false, {0, 6}, 0.28, 3, true},
    {SurfaceID::confirm, false, {0, -10}, 0.42, 3, true},     {SurfaceID::breakCard, false, {0, 22}, 0.55, 3, true},
    {SurfaceID::summary, false, {0, 22}, 0.55, 3, true},      {SurfaceID::fullScreen, true, {0, 0}, 0.45, 4, false},
    {SurfaceID::tourScrim, true, {0, 0}, 0.45, 4, false},     {SurfaceID::tourCallout, false, {0, 8}, 0.45, 5, true},
    {SurfaceID::tourDemo, true, {0, 0}, 0.6, -1, false},      {SurfaceID::feedback, false, {0, 14}, 0.42, 3, true},
    {SurfaceID::account, false, {0, 14}, 0.42, 3, true},      {SurfaceID::update, false, {0, 10}, 0.45, 3, true},
    {SurfaceID::headsUp, false, {0, 10}, 0.42, 3, true},
};

// How long ago the desktop took the input (0 when it did not say): the event
// comes over its own connection and can arrive after an answer it preceded.
double secondsSince(const desktop::DesktopEvent& event) {
    // The stamp is taken to be in seconds of the uptime clock. One slightly ahead of this
    // process's reading gives 0, not a negative age.
    if (event.timestamp <= 0) return 0;
    const double now = platform::dispatch::nanosToSeconds(platform::dispatch::UptimeClock{}.now());
    return std::max(0.0, now - event.timestamp);
}

}  // namespace

std::shared_ptr<SurfaceController> SurfaceController::make(std::shared_ptr<core::AppFlow> flow,
                                                           std::shared_ptr<StatusItemController> status,
                                                           std::shared_ptr<desktop::Desktop> desktop,
                                                           std::shared_ptr<AppEvents> events, SurfaceViews views) {
    // Built in two steps because `build` calls `weak_from_this`, which yields nothing until a
    // `shared_ptr` owns the controller.
    std::shared_ptr<SurfaceController> controller(
        new SurfaceController(std::move(flow), std::move(status), std::move(desktop), std::move(events)));
    controller->build(views);
    return controller;
}

SurfaceController::SurfaceController(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<StatusItemController> status,
                                     std::shared_ptr<desktop::Desktop> desktop, std::shared_ptr<AppEvents> events)
    : flow_(std::move(flow)), status_(std::move(status)), desktop_(std::move(desktop)), events_(std::move(events)) {}

// After an explicit `tearDown` the lists are already empty, so this second run only orders the
// windows out again.
SurfaceController::~SurfaceController() { tearDown(); }

void SurfaceController::build(const SurfaceViews& views) {
    const auto menuLevel = mainMenuLevel();
    for (const auto& s : settings) {
        // The surfaces share these two geometry objects with the layout pass, which reads row tops
        // and anchors from one and writes the tour's hole and capsule to the other.
        auto view = surfaceView(s.id, flow_, views)
                        .environment<SheetGeometryKey>(geometry_)
                        .environment<TourGeometryKey>(tourGeometry_);
        auto window = SurfaceWindow::make(desktop_, events_, std::move(view), s.fillsScreen);
        window->panel().accessibilityIdentifier = "surface-" + std::string(surfaceName(s.id));
        window->entrance = s.entrance;
        window->duration = s.duration;
        // Levels are relative to the main menu's: -1 puts the tour demo just below it, and 5
        // starts the tour callout one above the scrim's 4.
        window->panel().setLevel(menuLevel + s.level);
        window->panel().setHasShadow(s.shadow);
        windows_[static_cast<std::size_t>(s.id)] = std::move(window);
    }
    window(SurfaceID::hover).panel().setTakesKeyboard(false);
    window(SurfaceID::hover).panel().setIgnoresMouse(true);
    window(SurfaceID::tourCallout).animatesMoves = true;

    // The controller owns the loops, so a strong pointer in their callbacks would keep it alive
    // for good.
    std::weak_ptr<SurfaceController> weak = weak_from_this();
    loops_.push_back(ObservationLoop::start([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Noted before `render`, so that the comparison below sees only a resize made by this very
        // call.
        const auto resizes = self->status_->resizes();
        self->status_->render();
        // A new title may change the item's width: what points at it
        // follows, whichever of the two passes the change reached first.
        // Only a resized item can have moved (the displays' changes are
        // watched apart), so a pass that drew a countdown's next second in
        // the same width asks the desktop nothing.
        // (Untracked: this loop redraws on the icon's state only.)
        if (self->status_->resizes() != resizes && self->lastIcon_ && self->status_->anchor() != self->lastIcon_)
            platform::foundation::withoutTracking([&] { self->layout(); });
    }));
    loops_.push_back(ObservationLoop::start([weak] {
        if (auto self = weak.lock()) self->layout();
    }));
    watchStatusItem();
    installMonitors();
}

void SurfaceController::watchStatusItem() {
    // The item moves when the displays change (and with the items beside
    // it): a move the pass has not seen runs it again.
    std::weak_ptr<SurfaceController> weak = weak_from_this();
    iconObservers_.push_back(desktop_->subscribe([weak](const desktop::Notification& note) {
        auto self = weak.lock();
        if (!self || note.kind != desktop::NotificationKind::screenParametersChanged) return;
        if (self->status_->anchor() != self->lastIcon_) self->layout();
    }));
}

// The loops stop first; a pass that ran after the windows were ordered out could show them again.
void SurfaceController::tearDown() {
    for (auto& loop : loops_) loop->stop();
    loops_.clear();
    for (auto token : monitors_) events_->removeMonitor(token);
    monitors_.clear();
    iconObservers_.clear();
    for (auto& window : windows_) {
        if (window) window->panel().orderOut();
    }
}

void SurfaceController::releaseHiddenPixels() {
    for (const auto& s : settings) {
        if (!s.keptAtRest) window(s.id).releasePixels();
    }
}

Rect SurfaceController::confirmScreen(const Rect& fallback) {
    ConfirmScreenChooser::Screens screens;
    const double primary = primaryDisplayHeight(*desktop_);
    for (const auto& display : desktop_->displays())
        screens.frames.push_back(fromDesktopFrame(display.bounds, primary));
    const auto pointer = desktop_->mouseLocation();
    // Turned to y-up like the frames: on a primary display 900 points high, a pointer 100 below
    // the top becomes 800.
    screens.pointer = {pointer.x, primary - pointer.y};
    // `targetScreen` is an optional callback; with none set, the choice rests on the pointer, the
    // frames and the fallback.
    screens.target = targetScreen ? targetScreen() : std::nullopt;
    screens.fallback = fallback;
    return confirm_.choose(screens, flow_->confirming(), flow_->confirmSummons());
}

void SurfaceController::layout() {
    ++passes_;
    auto& flow = *flow_;
    // Read so that a change of either schedules a new pass.
    (void)flow.preferences();
    (void)flow.sheet().durationIndex();

    // Without a display, an item or usable frames, the pass ends here and the windows stay as they
    // were.
    const auto frames = readFrames();
    if (!frames) return;
    // Set before the fitted sizes below are measured, because the views share this geometry.
    geometry_->setAvailableHeight(availableHeight(frames->icon, frames->visible));
    // Comes before `layoutInput`, which asks the same chooser for the card's screen. The result is
    // kept because the card can be brought forward only after `applyLayout` has shown it.
    const bool freshConfirm = confirm_.beginPass(flow.confirming(), flow.confirmSummons());
    auto input = layoutInput(*frames);
    // Done last, since pointing the tour needs the icon, the screen frames and the rest of the
    // input filled in.
    if (input.tour) input.tourAnchor = pointTourFromSheet(input);
    const SurfaceLayout layout(input);
    applyLevels(input);
    applyLayout(layout, *frames);
    if (freshConfirm && window(SurfaceID::confirm).visible()) bringConfirmCardForward();
    keepSheetKeyAfterPreviews(layout);
}

std::optional<ScreenFrames> SurfaceController::readFrames() {
    // The item's screen: the display holding it, else the main one.
    const auto icon = status_->anchor();
    const auto displays = desktop_->displays();
    if (displays.empty() || !icon) return std::nullopt;
    // Recorded even if the frames are refused further down, so the same item frame is not taken
    // for a new move afterwards.
    lastIcon_ = icon;
    // The first display in the list is taken as the primary one, whose height turns all y values
    // over.
    const double primary = displays.front().bounds.height;
    Rect screen = fromDesktopFrame(displays.front().bounds, primary);
    for (const auto& display : displays) {
        const Rect frame = fromDesktopFrame(display.bounds, primary);
        // The item's centre decides, so an item that reaches over a display's edge still gets one
        // screen.
        if (frame.contains(platform::graphics::Point{icon->midX(), icon->midY()})) screen = frame;
    }
    // The visible frame leaves out the menu bar on the primary display.
    Rect visible = screen;
    // In y-up points the primary display has its left edge at 0 and its top at its own height. If
    // it is 900 high, the visible frame is the lower 876.
    if (screen.maxY() == primary && screen.minX() == 0) {
        visible = Rect::make(screen.minX(), screen.minY(), screen.width, screen.height - StatusItemController::height);
    }
    auto choice = chooseFrames({*icon, screen, visible}, lastFrames_);
    // A refusal is logged but does not end the pass by itself: whatever `chooseFrames` still
    // offers is used.
    if (choice.refusal) uiLog().error(*choice.refusal);
    return choice.use;
}

// The pass is observed, so the flow values read here are also the ones whose change brings the
// next pass. A value read only inside a branch counts only while that branch is taken.
SurfaceLayout::Input SurfaceController::layoutInput(const ScreenFrames& frames) {
    auto& flow = *flow_;
    SurfaceLayout::Input input;
    input.phase = flow.phase();
    input.page = flow.page();
    input.panelOpen = flow.sheet().panelOpen();
    if (const auto row = flow.sheet().hoveredRow()) {
        const auto& hover = flow.sheet().hover();
        // The row's position comes from one of two tables: in the panel by tab id, or by
        // `wholeKey` when there is no tab, and elsewhere by row id. A row without a recorded
        // position leaves `hoverTop` unset.
        if (hover && hover->inPanel) {
            const auto& tops = geometry_->tabTops();
            auto found = tops.find(hover->tabID.value_or(SheetGeometry::wholeKey));
            if (found != tops.end()) input.hoverTop = found->second;
        } else {
            const auto& tops = geometry_->rowTops();
            auto found = tops.find(row->id());
            if (found != tops.end()) input.hoverTop = found->second;
        }
        input.hoverInPanel = hover && hover->inPanel;
    }
    input.menuOpen = flow.menuOpen();
    input.confirming = flow.confirming();
    input.fullScreenPreview = flow.fullScreenPreview().has_value();
    input.feedbackOverSheet = flow.feedbackOverSheet();
    input.accountOverSheet = flow.accountOverSheet();
    input.tour = flow.tour();
    input.icon = frames.icon;
    input.screen = frames.screen;
    input.visible = frames.visible;
    input.confirmScreen = confirmScreen(frames.screen);
    // The card is measured only while it is wanted, as this runs on every pass.
    if (input.confirming) input.confirmSize = window(SurfaceID::confirm).fittedSize();
    if (const auto& updates = flow.updates(); updates && updates->window()) {
        input.updateShown = true;
        input.updateSize = window(SurfaceID::update).fittedSize();
        // A visible frame that fails the check leaves `updateScreen` unset, though the window
        // still counts as shown.
        if (isSaneWindowFrame(frames.visible)) input.updateScreen = frames.visible;
    }
    if (const auto& reservations = flow.reservations()) input.headsUpShown = reservations->headsUp().has_value();
    input.consentCardShown = flow.consentCardShown();
    // False both for a summary that ended early and for no summary at all.
    input.summaryCompleted = flow.summary() && !flow.summary()->early;
    return input;
}

// Call only while `input.tour` holds a step, as it is read without a check. A step with no anchor
// recorded in the sheet is passed on as none.
std::optional<Rect> SurfaceController::pointTourFromSheet(const SurfaceLayout::Input& input) {
    std::optional<Rect> sheetAnchor;
    const auto& anchors = geometry_->anchors();
    if (auto found = anchors.find(*input.tour); found != anchors.end()) sheetAnchor = found->second;
    const auto pointing = pointTour(input, sheetAnchor, window(SurfaceID::sheet).fittedSize().width);
    // Otherwise the hole and capsule keep their last values, while the anchor is returned either
    // way.
    if (pointing.writesGeometry) {
        tourGeometry_->setHole(pointing.hole);
        tourGeometry_->setCapsule(pointing.capsule);
    }
    return pointing.anchor;
}

void SurfaceController::applyLevels(const SurfaceLayout::Input& input) {
    const auto levels = surfaceLevels(input.tour, mainMenuLevel());
    auto& scrim = window(SurfaceID::tourScrim).panel();
    scrim.setIgnoresMouse(levels.scrimIgnoresMouse);
    if (scrim.level() != levels.scrim) scrim.setLevel(levels.scrim);
    auto& hover = window(SurfaceID::hover).panel();
    if (hover.level() != levels.hover) hover.setLevel(levels.hover);
}

void SurfaceController::applyLayout(const SurfaceLayout& layout, const ScreenFrames& frames) {
    for (SurfaceID id : allSurfaceIDs) {
        auto& surface = window(id);
        const auto& state = layout[id];
        // Placed before it is shown, so that it appears in its new spot. A surface without a
        // placement keeps the one it had.
        if (state.placement) {
            surface.place(*state.placement);
            if (id == SurfaceID::tabs || id == SurfaceID::hover) {
                // These two come in sideways, so their x offset follows the edge they are placed
                // at; their y offset stays 0 from the settings.
                surface.entrance.x = outwardEntrance(surface.entrance.x, state.placement->edge);
            }
        }
        if (surface.fillsScreen()) {
            surface.screenSize = frames.screen.size();
            const auto fitted = surface.fittedSize();
            // A visible full-screen surface is resized here when the screen's size changed beneath
            // it, then anchored again for the new size.
            if (surface.visible() && surface.panel().frame().size() != fitted) {
                surface.panel().setContentSize(fitted);
                surface.panel().reanchor();
            }
        }
        if (state.shown) {
            surface.show(state.key);
        } else {
            surface.hide();
        }
    }
}

void SurfaceController::bringConfirmCardForward() {
    auto& card = window(SurfaceID::confirm).panel();
    card.orderFront();
    card.makeKey();
    flow_->note()("end card on screen at " + describe(card.frame()) + " (opening " +
                  std::to_string(flow_->confirmSummons()) + ")");
}

void SurfaceController::keepSheetKeyAfterPreviews(const SurfaceLayout& layout) {
    // When the last preview over the sheet goes, the sheet takes the keyboard back.
    const bool previewing = window(SurfaceID::fullScreen).visible() || window(SurfaceID::feedback).visible() ||
                            window(SurfaceID::account).visible() ||
                            (window(SurfaceID::tourScrim).visible() && layout[SurfaceID::tourScrim].key);
    // Acts only on the pass where previewing turns from true to false; acting on every pass would
    // pull the keyboard back to the sheet again and again.
    if (wasPreviewing_ && !previewing && window(SurfaceID::sheet).visible()) window(SurfaceID::sheet).panel().makeKey();
    wasPreviewing_ = previewing;
}

// ---- Event monitors -------------------------------------------------------------

void SurfaceController::installMonitors() {
    using Type = desktop::EventType;
    std::weak_ptr<SurfaceController> weak = weak_from_this();
    monitors_.push_back(
        events_->addGlobalMonitor({Type::leftMouseDown, Type::rightMouseDown}, [weak](const desktop::DesktopEvent& event) {
            if (auto self = weak.lock()) self->flow_->clickedOutside(secondsSince(event));
        }));
    monitors_.push_back(events_->addLocalMonitor({Type::leftMouseDown, Type::rightMouseDown},
                                                 [weak](const desktop::DesktopEvent& event) {
                                                     auto self = weak.lock();
                                                     if (self && self->isMainWindow(event.window)) {
                                                         self->flow_->clickedInMainWindow();
                                                     }
                                                     return false;  // the click still reaches its window
                                                 }));
    monitors_.push_back(events_->addLocalMonitor({Type::keyDown}, [weak](const desktop::DesktopEvent& event) {
        auto self = weak.lock();
        return self && self->keyDown(event);
    }));
}

SurfaceWindow* SurfaceController::surfaceOf(desktop::WindowNumber number) {
    // 0 stands for no window, so without this test a panel whose number is still 0 would match.
    if (number == 0) return nullptr;
    for (auto& window : windows_) {
        if (window && window->panel().number() == number) return window.get();
    }
    return nullptr;
}

bool SurfaceController::edit(const std::string& command) {
    const auto key = desktop_->keyWindow();
    // With no key window, or one that is not a surface, the command is not run and the answer is
    // false.
    auto* surface = key ? surfaceOf(*key) : nullptr;
    return surface && surface->hosting().events().command(command);
}

bool SurfaceController::editsText(desktop::WindowNumber number) {
    auto* surface = surfaceOf(number);
    if (!surface) return false;
    const auto* focused = surface->hosting().events().focused();
    if (!focused) return false;
    // A text view: an editable field, or a selectable text (it takes the
    // edit commands it can: select all and copy).
    const auto* handlers = views::handlersOf(*focused);
    return handlers && (handlers->isTextInput || handlers->command);
}

// Gathers the facts, lets `decideKeyDown` judge them, then acts. The result tells the monitor
// whether the key was used up; false lets the event go on.
bool SurfaceController::keyDown(const desktop::DesktopEvent& event) {
    const auto key = desktop_->keyWindow();
    // An event that names no window counts for the key window, and for 0 if there is none; 0 then
    // ends up as `KeyWindow::other`.
    const desktop::WindowNumber target = event.window != 0 ? event.window : key.value_or(0);
    KeyDownFacts facts;
    facts.modifiers = modifiersOf(event.modifiers);
    facts.keyCode = event.keyCode;
    facts.charactersIgnoringModifiers = event.charactersIgnoringModifiers;
    const auto& feedback = flow_->feedback();
    facts.feedbackBeingWritten = feedback && feedback->stage == core::AppFlow::FeedbackSheet::Stage::writing;
    facts.keyWindowEditsText = key && editsText(*key);
    facts.window = surfaceOf(target)                     ? core::KeyWindow::surface
                   : target != 0 && isMainWindow(target) ? core::KeyWindow::main
                                                         : core::KeyWindow::other;
    // Asked apart from the key window's answer above, because the event can name a window other
    // than the one with the keyboard.
    facts.windowEditsText = editsText(target);
    const auto decision = decideKeyDown(facts);
    // A plain Escape in the main window first tries to close what is presented there. That call
    // has an effect, so it stands last in the condition; if it closes nothing, the key goes on to
    // the flow below.
    if (decision.kind == KeyDecision::Kind::flowKey && facts.window == core::KeyWindow::main &&
        decision.key == core::KeyPress::escape && !facts.modifiers.chord() && closeMainWindowPresentation()) {
        return true;
    }
    switch (decision.kind) {
        case KeyDecision::Kind::sendFeedback: flow_->sendFeedback(); return true;
        case KeyDecision::Kind::edit: {
            // Edit commands go to the window that has the keyboard, which need not be the one the
            // event named.
            auto* surface = key ? surfaceOf(*key) : nullptr;
            return surface && surface->hosting().events().command(std::string(commandName(*decision.action)));
        }
        case KeyDecision::Kind::flowKey: return flow_->handle(*decision.key, decision.editingText, facts.window);
        case KeyDecision::Kind::pass: return false;
    }
    return false;
}

}  // namespace tarnhollow::ui
