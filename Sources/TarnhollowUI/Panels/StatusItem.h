// The app's one item in the menu bar: a small ring drawn from the flow's
// status icon (a pie while a session runs, "!" when it needs attention),
// the state's text beside it, a left click handed to the flow and a right
// click that opens the app's menu while the flow allows it.
//
// `StatusIconRenderer` draws the icon, `StatusMenu` builds the menu and runs
// its commands, `StatusItemController` owns the item on the desktop. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Desktop/Desktop.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/SurfaceFrames.h"

namespace tarnhollow::ui {

class StatusIconRenderer {
public:
    static constexpr double side = 15;
    // The icon as a template (black on clear) of 15 × 15 points.
    static platform::graphics::Image image(const core::StatusIcon& icon, double scale = 2);
    // Draws it with its bounds' top-left corner at `origin`.
    static void draw(platform::graphics::Canvas& canvas, const core::StatusIcon& icon,
                     platform::graphics::Point origin);
};

// What the app shell does for the two commands the flow does not own.
struct StatusCommands {
    std::function<void()> about;  // the About panel
    std::function<void()> quit;   // the app's normal quit path
};

class StatusMenu {
public:
    StatusMenu(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<platform::desktop::Desktop> desktop,
               StatusCommands commands);

    // A new menu reflecting the current state.
    platform::desktop::Menu make() const;
    // Runs the command of the item with this identifier; false for none.
    bool perform(const std::string& identifier);

    void openWindow();
    void reserve();
    void about();
    void checkForUpdates();
    void settings();
    void quit();

private:
    std::shared_ptr<core::AppFlow> flow_;
    std::shared_ptr<platform::desktop::Desktop> desktop_;
    StatusCommands commands_;
};

// How the button shows a state: the title beside the icon ("" or a space
// and the state's text), the highlight and the accessibility value.
struct StatusItemLook {
    std::string title;
    bool highlighted = false;
    std::string value;
    static StatusItemLook of(const core::StatusIcon& icon);
    friend bool operator==(const StatusItemLook&, const StatusItemLook&) = default;
};

class StatusItemController {
public:
    static constexpr double height = 24;
    static constexpr double padding = 6;
    static constexpr const char* identifier = "tarnhollow-status-item";

    StatusItemController(std::shared_ptr<core::AppFlow> flow, std::shared_ptr<platform::desktop::Desktop> desktop,
                         std::shared_ptr<AppEvents> events, StatusCommands commands = {});
    ~StatusItemController();
    StatusItemController(const StatusItemController&) = delete;
    StatusItemController& operator=(const StatusItemController&) = delete;

    // Redraws the item when the flow's icon state differs from the one
    // drawn; for a session, when its text or highlight does (the pie then
    // follows the fraction, not on every tick of the flow's clock).
    void render();
    // The item's frame in global y-up points; none without an item.
    std::optional<Rect> anchor() const;
    bool visible() const { return item_ != 0; }
    platform::desktop::WindowNumber item() const { return item_; }
    const std::optional<core::StatusIcon>& shown() const { return shown_; }
    std::uint64_t drawings() const { return drawings_; }
    // How often a drawing gave the item a new width: only then can it have
    // moved by itself.
    std::uint64_t resizes() const { return resizes_; }
    // What the button shows beside the icon ("" or a space and the text),
    // and whether it is highlighted.
    const std::string& title() const { return look_.title; }
    bool highlighted() const { return look_.highlighted; }
    // The open menu's id, while the right-click menu is open.
    const std::optional<std::uint64_t>& openMenu() const { return openMenu_; }

    // The button's action, for a left mouse-down or a right mouse-up.
    void clicked(const platform::desktop::DesktopEvent& event);

    // What an item's window was last given, so that a redraw sends the
    // desktop only what changed: a countdown's next second is new pixels in
    // the same buffer, not a new width, buffer, style and tree.
    struct Drawn {
        std::optional<double> width;
        std::optional<bool> highlighted;
        std::string accessibility;
        std::shared_ptr<platform::desktop::PixelBuffer> pixels;  // attached to the window
    };
    // Draws a state into a status item's window (its width, template
    // pixels, highlight and accessibility), telling the desktop only what
    // differs from `drawn`, which it then updates.
    static void paint(platform::desktop::Desktop& desktop, platform::desktop::WindowNumber item,
                      const core::StatusIcon& icon, Drawn& drawn);

private:
    bool menuChosen(const platform::desktop::DesktopEvent& event);

    std::shared_ptr<core::AppFlow> flow_;
    std::shared_ptr<platform::desktop::Desktop> desktop_;
    std::shared_ptr<AppEvents> events_;
    StatusMenu statusMenu_;
    platform::desktop::WindowNumber item_ = 0;
    std::optional<core::StatusIcon> shown_;
    StatusItemLook look_;
    std::uint64_t drawings_ = 0;
    std::uint64_t resizes_ = 0;
    Drawn drawn_;
    std::optional<std::uint64_t> openMenu_;
    AppEvents::Token menuMonitor_ = 0;
};

}  // namespace tarnhollow::ui
