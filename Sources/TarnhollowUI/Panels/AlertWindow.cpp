/*
 * Draws the alert's face, places alert windows and runs the modal alert on the main loop. The
 * modal run builds its own event source and window, shows them and blocks in the loop; the button
 * only stops that loop, and the window is taken down afterwards by the same function. Placement is
 * separate so that other panels can be put in the same spot and at the same level.
 */
#include "TarnhollowUI/Panels/AlertWindow.h"

#include "Platform/Desktop/WindowLevels.h"
#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Domain/Preferences.h"
#include "TarnhollowUI/Components/BrandImages.h"
#include "TarnhollowUI/Components/Buttons.h"
#include "TarnhollowUI/Guide/GuideWindows.h"
#include "TarnhollowUI/Panels/AppEvents.h"
#include "TarnhollowUI/Panels/SurfaceWindow.h"

namespace tarnhollow::ui {

namespace desktop = platform::desktop;

platform::views::View AlertView::body() const {
    // Within the body only: the folder's files may be compiled as one.
    using namespace platform::views;
    const auto c = SystemColors::of(environment().colorScheme == ColorScheme::dark);
    const auto& icons = BrandImages::icons();
    // Default-constructed preferences are used, so the picture is the default style's, whatever
    // the user has chosen. When the table has no picture for that style, an empty image is passed
    // instead.
    const auto icon = icons.find(core::Preferences{}.appIcon);
    const Shape shape = Shape::roundedRectangle(12, CornerStyle::continuous);
    // The content shape matches the drawn fill, so the whole rounded bar answers a click and not
    // just its words. The return-key shortcut makes it the default button.
    View press = View(Button(action, Text(button)
                                         .font(Font::system(13, FontWeight::medium))
                                         .foreground(Color::white())
                                         .lineLimit(1)
                                         .frame({.maxWidth = infinity, .minHeight = 28})
                                         .background(Shape::roundedRectangle(6, CornerStyle::continuous).fill(c.accent))
                                         .contentShape(Shape::roundedRectangle(6, CornerStyle::continuous)))
                          .keyboardShortcut(Key::returnKey)
                          .buttonStyle(PressScale::make(0.97)))
                     .accessibilityIdentifier("alert-button");
    // Padding comes before the frame, so the 260 of width includes the side insets. Title and text
    // are fixed vertically only: they wrap at that width and grow in height instead of being cut.
    // The border is an overlay above the button, so it has to let clicks through.
    return VStack({.spacing = 10, .horizontal = HorizontalAlignment::center},
                  {GuideIcon(icon == icons.end() ? GuideIconImage() : GuideIconImage(icon->second), 64),
                   Text(title)
                       .font(Font::system(13, FontWeight::bold))
                       .multilineTextAlignment(TextAlignment::center)
                       .fixedSize(false, true)
                       .accessibilityIdentifier("alert-title"),
                   Text(text)
                       .font(Font::system(11))
                       .foreground(c.secondaryLabel)
                       .multilineTextAlignment(TextAlignment::center)
                       .fixedSize(false, true)
                       .accessibilityIdentifier("alert-text"),
                   press.padding(Edges::top, 6)})
        .foreground(c.label)
        .padding(EdgeInsets{20, 16, 16, 16})
        .frame({.width = 260})
        .background(shape.fill(c.windowBackground))
        .overlay(shape.strokeBorder(c.separator, 0.5).allowsHitTesting(false));
}

// Sets the level first, so it holds even when there is no display and the position is left alone.
// The first display in the list is taken as the primary one.
void placeAsAlert(SurfaceWindow& window, desktop::Desktop& desk) {
    window.panel().setLevel(desktop::levelForKey(desktop::LevelKey::modalPanel));
    const auto displays = desk.displays();
    if (displays.empty()) return;
    const auto& screen = displays.front().bounds;
    const Size size = window.fittedSize();
    // The top is counted upwards from the display's bottom. With a height of 900 and a window of
    // 300, 600 is free and the top is at 900 - 200 = 700, leaving 200 above the window and 400
    // below. On a width of 1440, a window of 260 starts 590 from the left edge.
    window.place({.top = screen.height - (screen.height - size.height) / 3,
                  .x = screen.x + (screen.width - size.width) / 2,
                  .edge = SurfaceEdge::left});
}

void runModalAlert(std::shared_ptr<desktop::Desktop> desk, const std::string& title, const std::string& text,
                   const std::string& button) {
    auto& loop = platform::dispatch::RunLoop::main();
    auto events = std::make_shared<AppEvents>(desk.get());
    auto window = SurfaceWindow::make(desk, events,
                                      AlertView({.title = title,
                                                 .text = text,
                                                 .button = button,
                                                 .action =
[&loop] { loop.stop(); }}),
                                      false);
    window->panel().accessibilityIdentifier = alertWindowIdentifier;
    placeAsAlert(*window, *desk);
    window->show(true);
    // Blocks here while events go on being delivered. Hiding waits until the loop has returned, so
    // the window outlives its button's action and goes away even when something other than the
    // button stopped the loop.
    loop.run();
    window->hide();
    window.reset();
}

}  // namespace tarnhollow::ui
