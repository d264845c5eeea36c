/*
 * Draws the app's state as a ring icon with text, keeps it on one menu-bar item, and runs the menu
 * behind a right click. A state goes from the flow through `render`, which drops it if it would
 * look the same, to `paint`, which sends the desktop only the parts that differ from the `Drawn`
 * record. Clicks come back through `clicked`, which either opens a menu or hands the click to the
 * flow. A chosen menu item arrives later as a separate event, is matched against `openMenu_` and
 * runs through `StatusMenu::perform`. An item number of 0 means that there is no item, and the
 * controller's methods check for it.
 */
#include "TarnhollowUI/Panels/StatusItem.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/PixelBuffer.h"
#include "Platform/Graphics/Text.h"
#include "TarnhollowCore/Domain/Copy/CopyMainWindow.h"
#include "TarnhollowCore/Domain/Copy/CopyShared.h"
#include "TarnhollowUI/Panels/SurfaceWindow.h"
#include "TarnhollowUI/Panels/UILog.h"
#include "TarnhollowUI/Panels/WindowPixels.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;
namespace graphics = platform::graphics;
using core::StatusIcon;

// ---- The icon ----------------------------------------------------------------------

graphics::Image StatusIconRenderer::image(const StatusIcon& icon, double scale) {
    auto image = graphics::Image::create(graphics::Size{side, side}, scale);
    graphics::Canvas canvas(image);
    draw(canvas, icon, {0, 0});
    return image;
}

void StatusIconRenderer::draw(graphics::Canvas& canvas, const StatusIcon& icon, graphics::Point origin) {
    const graphics::Color black = graphics::Color::black();
    const graphics::Point centre{origin.x + side / 2, origin.y + side / 2};
    // The ring's outer edge touches the image's edges.
    const double inset = 0.8;
    // The path is the middle of the 1.6 line, so half of the line falls outside it: a circle of
    // 13.4 with 0.8 added on both sides fills the 15 points.
    canvas.stroke(graphics::Path::circle(
                      graphics::Rect::make(origin.x + inset, origin.y + inset, side - 2 * inset, side - 2 * inset)),
                  black, graphics::StrokeStyle{.lineWidth = 1.6});

    // A fraction of 0, or one that is not a number, fails this test and leaves the ring empty.
    if (const auto* session = std::get_if<StatusIcon::Session>(&icon.value()); session && session->fraction > 0) {
        // A wedge from twelve o'clock, clockwise.
        const double radius = (side - 2 * inset - 2 * 1.6) / 2;
        // Angles start at three o'clock, so a quarter turn back is twelve; a fraction of 0.25 then
        // sweeps to angle 0, three o'clock. The radius comes to 5.1 while the ring's inner edge
        // lies at 5.9, which leaves a clear gap of 0.8 between them.
        const double start = -std::numbers::pi / 2;
        const double sweep = 2 * std::numbers::pi * std::min(session->fraction, 1.0);
        graphics::Path pie;
        // A fraction of 1 or more is capped to exactly one turn. Its arc would end where it began,
        // so the whole disc is drawn as a circle instead of a wedge whose two straight edges
        // coincide.
        if (sweep >= 2 * std::numbers::pi) {
            pie = graphics::Path::circle(
                graphics::Rect::make(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius));
        } else {
            pie.moveTo(centre);
            pie.addArc(centre, radius, start, start + sweep, true);
            pie.closeSubpath();
        }
        canvas.fill(pie, black);
    }

    // The icon holds one state at a time, so the mark and the pie are not drawn over each other.
    if (std::holds_alternative<StatusIcon::Attention>(icon.value())) {
        graphics::TextStyle style;
        style.font = graphics::Font::system(9, graphics::Weight::heavy);
        style.color = black;
        const auto mark = graphics::TextLayout::make("!", style);
        const auto size = mark.size();
        mark.draw(canvas, {centre.x - size.width / 2, centre.y - size.height / 2});
    }
}

// ---- The menu ----------------------------------------------------------------------

namespace {

constexpr std::uint64_t command = desktop::modifierFlag::command;
constexpr std::uint64_t option = desktop::modifierFlag::option;

std::string text(std::string_view view) { return std::string(view); }

bool pressedOf(const StatusIcon& icon) {
    return std::visit(
        [](const auto& state) {
            // Chosen at compile time by whether the state has a `pressed` member, so a new kind of
            // state without one still compiles and counts as not pressed.
            if constexpr (requires { state.pressed; }) {
                return state.pressed;
            } else {
                return false;  // a break never highlights the item
            }
        },
        icon.value());
}

}  // namespace

StatusMenu::StatusMenu(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<desktop::Desktop> desktop,
                       StatusCommands commands)
    : flow_(std::move(flow)), desktop_(std::move(desktop)), commands_(std::move(commands)) {}

// The identifiers are what `perform` compares with, so one changed here must change there too. The
// menu is a snapshot: the update item is present or absent according to the flow at the moment of
// the call.
desktop::Menu StatusMenu::make() const {
    namespace copy = core::Copy;
    desktop::Menu menu;
    menu.items.push_back({.title = text(copy::openMenu), .identifier = "menu-open", .keyModifiers = command});
    menu.items.push_back({.title = text(copy::reserveMenu),
                          .identifier = "reserve-an-app",
                          .keyEquivalent = "r",
                          .keyModifiers = command | option});
    menu.items.push_back({.separator = true});
    menu.items.push_back({.title = text(copy::aboutMenu), .identifier = "menu-about", .keyModifiers = command});
    if (flow_->updatesAvailable()) {
        menu.items.push_back({.title = text(copy::checkForUpdatesMenu),
                              .identifier = "menu-check-for-updates",
                              .keyModifiers = command});
    }
    menu.items.push_back({.title = text(copy::settingsMenu),
                          .identifier = "menu-settings",
                          .keyEquivalent = ",",
                          .keyModifiers = command});
    menu.items.push_back({.separator = true});
    menu.items.push_back(
        {.title = text(copy::quitMenu), .identifier = "menu-quit", .keyEquivalent = "q", .keyModifiers = command});
    return menu;
}

// True means that the identifier was known, not that something happened: "menu-quit" with no quit
// command set still returns true.
bool StatusMenu::perform(const std::string& identifier) {
    if (identifier == "menu-open") {
        openWindow();
    } else if (identifier == "reserve-an-app") {
        reserve();
    } else if (identifier == "menu-about") {
        about();
    } else if (identifier == "menu-check-for-updates") {
        checkForUpdates();
    } else if (identifier == "menu-settings") {
        settings();
    } else if (identifier == "menu-quit") {
        quit();
    } else {
        return false;
    }
    return true;
}

void StatusMenu::openWindow() { flow_->showWindow(); }
void StatusMenu::reserve() { flow_->reserveAnApp(); }

void StatusMenu::about() {
    // The app is activated before the callback runs, so that what the callback opens belongs to an
    // active app.
    if (desktop_) desktop_->activate(::getpid());
    if (commands_.about) commands_.about();
}

void StatusMenu::checkForUpdates() { flow_->checkForUpdatesFromMenu(); }
void StatusMenu::settings() { (void)flow_->openSettingsFromMenu(); }

void StatusMenu::quit() {
    // Calling an empty `std::function` throws, and the controller's constructor accepts commands
    // with neither one set.
    if (commands_.quit) commands_.quit();
}

// ---- The item ----------------------------------------------------------------------

namespace {

graphics::TextStyle titleStyle() {
    graphics::TextStyle style;
    style.font = graphics::Font::system(13);
    style.font.monospacedDigits = true;  // the countdown's digits keep their places
    style.color = graphics::Color::black();
    return style;
}

// Whether two states draw the same item. A session's pie moves with the
// countdown beside it: its fraction changes with every tick of the flow's
// clock, but the item is drawn again only when its text (a second later) or
// its highlight changes, never for the fraction alone.
bool drawsAlike(const StatusIcon& a, const StatusIcon& b) {
    // Only two sessions are compared by parts. A change into or out of a session, or between other
    // kinds, goes by the states' own equality. For example, 0.50 to 0.51 with the same text and
    // highlight counts as alike.
    const auto* sessionA = std::get_if<StatusIcon::Session>(&a.value());
    const auto* sessionB = std::get_if<StatusIcon::Session>(&b.value());
    if (!sessionA || !sessionB) return a == b;
    return sessionA->text == sessionB->text && sessionA->pressed == sessionB->pressed;
}

}  // namespace

// The menu is built from the members `flow_` and `desktop_`, since the parameters have been moved
// from by then. This relies on those members being declared before `statusMenu_`.
StatusItemController::StatusItemController(std::shared_ptr<core::AppFlow> flow,
                                           std::shared_ptr<desktop::Desktop> desktop, std::shared_ptr<AppEvents> events,
                                           StatusCommands commands)
    : flow_(std::move(flow))
    , desktop_(std::move(desktop))
    , events_(std::move(events))
    , statusMenu_(flow_, desktop_, std::move(commands)) {
    if (desktop_) {
        // The starting width is 6 + 15 + 6 = 27 points, the same as `paint` works out for a state
        // without text. If the desktop gives no item, `item_` stays 0 and nothing below is
        // registered.
        if (auto item = desktop_->addStatusItem(padding * 2 + StatusIconRenderer::side)) item_ = *item;
    }
    if (item_ != 0 && events_) {
        // Both callbacks hold a plain `this`, so the destructor has to take them back before the
        // object goes.
        events_->setWindowHandler(item_, [this](const desktop::DesktopEvent& event) {
            if (event.type == desktop::EventType::leftMouseDown || event.type == desktop::EventType::rightMouseUp) {
                clicked(event);
            }
        });
        menuMonitor_ = events_->addLocalMonitor(
            {desktop::EventType::menuChosen}, [this](const desktop::DesktopEvent& event) { return menuChosen(event); });
    }
    render();
}

// Without an item there is nothing to undo, and `desktop_` may be null. Otherwise the callbacks go
// first, so that closing the menu and the window cannot call into a controller half destroyed.
StatusItemController::~StatusItemController() {
    if (item_ == 0) return;
    if (events_) {
        events_->removeWindow(item_);
        events_->removeMonitor(menuMonitor_);
    }
    if (openMenu_) desktop_->closeMenu(*openMenu_);
    desktop_->closeWindow(item_);
}

// The state is read before either early return, so a pass that draws nothing has still read it.
// The observation loop that calls this method depends on that read to run again at the next
// change.
void StatusItemController::render() {
    StatusIcon state = flow_->statusIcon();
    if (shown_ && drawsAlike(*shown_, state)) return;
    if (item_ == 0) return;
    shown_ = state;
    ++drawings_;
    look_ = StatusItemLook::of(state);
    const auto width = drawn_.width;
    paint(*desktop_, item_, state, drawn_);
    // The first drawing counts as a resize too, because the recorded width is still empty then.
    if (drawn_.width != width) ++resizes_;
}

StatusItemLook StatusItemLook::of(const StatusIcon& icon) {
    StatusItemLook look;
    look.value = icon.text();
    // The leading space is the only gap between icon and text, as `paint` starts the title right
    // at the icon's edge. A text of "5" becomes " 5", and an empty text adds no width at all.
    look.title = look.value.empty() ? std::string() : " " + look.value;
    look.highlighted = pressedOf(icon);
    return look;
}

// Works from `drawn` alone and not from the controller. An empty record makes the first call send
// everything; after that each part is compared and recorded separately.
void StatusItemController::paint(desktop::Desktop& desktop, desktop::WindowNumber item, const StatusIcon& icon,
                                 Drawn& drawn) {
    const auto look = StatusItemLook::of(icon);
    std::optional<graphics::TextLayout> title;
    double width = padding * 2 + StatusIconRenderer::side;
    if (!look.title.empty()) {
        title = graphics::TextLayout::make(look.title, titleStyle());
        // Rounded up so that the width stays whole and the text is not cut: a title 33.2 wide
        // gives 27 + 34 = 61 points.
        width += std::ceil(title->size().width);
    }
    if (drawn.width != width) {
        desktop.setStatusItemWidth(item, width);
        drawn.width = width;
    }

    // Template pixels: only their alpha counts; the desktop tints them for
    // the appearance and the highlight.
    const double scale = 2;
    auto picture = graphics::Image::create(graphics::Size{width, height}, scale);
    {
        // The block ends the canvas's life before the picture is read below. The 15-point icon
        // sits (24 - 15) / 2 = 4.5 points from the top.
        graphics::Canvas canvas(picture);
        StatusIconRenderer::draw(canvas, icon, {padding, (height - StatusIconRenderer::side) / 2});
        if (title) title->draw(canvas, {padding + StatusIconRenderer::side, (height - title->size().height) / 2});
    }
    // The buffer attached last is drawn into again while the picture keeps
    // its size; a new size takes a new buffer.
    const bool fits = drawn.pixels && drawn.pixels->width() == picture.pixelWidth() &&
                      drawn.pixels->height() == picture.pixelHeight();
    // The old buffer is dropped first, and the new one is kept only once it is attached. If making
    // or attaching it fails, `drawn.pixels` stays empty, no picture is shown, and the next paint
    // tries again.
    if (!fits) {
        drawn.pixels.reset();
        if (auto buffer = desktop::PixelBuffer::make(picture.pixelWidth(), picture.pixelHeight())) {
            if (desktop.attachPixels(item, *buffer)) drawn.pixels = *buffer;
        }
    }
    if (drawn.pixels) {
        showPicture(desktop, item, *drawn.pixels, picture, {platform::views::Rect::make(0, 0, width, height)});
    }
    // The recorded highlight starts empty, which differs from both true and false, so the first
    // paint sends the style even for an item that is not highlighted.
    if (drawn.highlighted != look.highlighted) {
        desktop.setStyle(item, desktop::WindowStyle{.kind = desktop::WindowKind::statusItem,
                                                    .canBecomeKey = false,
                                                    .canBecomeMain = false,
                                                    .nonActivating = true,
                                                    .templateImage = true,
                                                    .highlighted = look.highlighted});
        drawn.highlighted = look.highlighted;
    }
    nlohmann::json tree{{"role", "AXMenuBarItem"},
                        {"identifier", identifier},
                        {"label", std::string(core::Copy::appName)},
                        {"value", look.value},
                        {"actions", {"AXPress"}}};
    std::string accessibility = tree.dump();
    // The whole text is compared. The JSON library keeps an object's keys in sorted order, so
    // equal contents give equal text and a redraw with the same value publishes nothing.
    if (accessibility != drawn.accessibility) {
        desktop.publishAccessibility(item, accessibility);
        drawn.accessibility = std::move(accessibility);
    }
}

std::optional<Rect> StatusItemController::anchor() const {
    if (item_ == 0) return std::nullopt;
    // The app's own windows only: a crowded desktop's every window is no
    // part of the answer (the item is asked for at every layout pass).
    for (const auto& window : desktop_->windowList(
             {.onScreenOnly = false, .excludeDesktopElements = false, .owner = ::getpid()})) {
        // The desktop measures y downwards and the app upwards, so the primary display's height is
        // needed to turn the frame over.
        if (window.number == item_) return fromDesktopFrame(window.bounds, primaryDisplayHeight(*desktop_));
    }
    return std::nullopt;
}

void StatusItemController::clicked(const desktop::DesktopEvent& event) {
    // Whatever keeps the menu from opening, be it the flow's refusal, a missing frame or a failed
    // pop-up, falls through to `statusItemClicked`, so the click is still answered.
    if (event.type == desktop::EventType::rightMouseUp && flow_->canOpenFromMenu() && item_ != 0) {
        const auto frame = anchor();
        if (frame) {
            const auto opened =
                desktop_->popUpMenu(statusMenu_.make(), toDesktopFrame(*frame, primaryDisplayHeight(*desktop_)));
            if (opened) {
                openMenu_ = *opened;
                return;
            }
            uiLog().error("the status menu did not open: " + opened.error().message);
        }
    }
    flow_->statusItemClicked();
}

// Events of other menus are left alone. For ours the return value claims the event, even when its
// identifier is empty and no command runs.
bool StatusItemController::menuChosen(const desktop::DesktopEvent& event) {
    if (!openMenu_ || event.menu != *openMenu_) return false;
    // Forgotten before the command runs, so anything the command sets off already finds no menu
    // open.
    openMenu_.reset();
    if (!event.identifier.empty()) statusMenu_.perform(event.identifier);
    return true;
}

}  // namespace tarnhollow::ui
