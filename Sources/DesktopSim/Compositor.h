#pragma once
// Pictures of the simulated desktop: each display composed bottom-up by level
// and order at its scale. Apps the desktop simulates get windows drawn by the
// desktop itself (a title bar with the app's name and title, content in a
// colour of the app's own); a process's own windows show the pixels it gave
// (`setContent`), or plain black until it gives some (its backdrops and
// covers are borderless black windows).
//
// The compositor keeps the window contents; it reads everything else from the
// model at the moment it composes, so it never holds stale geometry.

#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <tuple>

#include "DesktopSim/DesktopModel.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Text.h"

namespace tarnhollow::desktopsim {

namespace graphics = platform::graphics;

class Compositor {
public:
    // The scale displays are composed at unless a request says otherwise.
    static constexpr double defaultScale = 2;
    // The largest picture side, in pixels, the compositor will make.
    static constexpr int maximumSide = 16384;

    explicit Compositor(const DesktopModel& model) : model_(model) {}

    // Whether composition leaves out what opaque windows hide (the default);
    // without, every window is painted whole, which draws the same picture
    // more slowly.
    void setSkipsHidden(bool skips) { skipsHidden_ = skips; }

    // A window's pixels, as its owner drew them: its frame's size at a whole
    // scale (1 to 4). Refused for an unknown window or any other size.
    std::expected<void, desktop::DesktopError> setContent(desktop::WindowNumber number, graphics::Image content);
    bool hasContent(desktop::WindowNumber number) const;
    // Forgets the content of windows the model no longer has.
    void prune();

    // The picture is the display's own, drawn over at its next composition:
    // copy it to keep it longer.
    std::expected<graphics::Image, desktop::DesktopError> composeDisplay(desktop::DisplayID display,
                                                                         double scale = defaultScale);
    // One window alone, as it looks on screen (without what lies under it).
    std::expected<graphics::Image, desktop::DesktopError> captureWindow(desktop::WindowNumber number,
                                                                        double scale = defaultScale);

    // A window's picture scaled to fit within the given pixels (never
    // enlarged past the default scale), as PNG bytes.
    std::expected<std::vector<std::uint8_t>, desktop::DesktopError> windowPNG(desktop::WindowNumber number,
                                                                              int maxWidth, int maxHeight);

private:
    void drawWindow(graphics::Canvas& canvas, const desktop::WindowInfo& window);
    // A material: what lies below the frame, blurred and tinted, inside `shape`.
    void drawMaterial(graphics::Canvas& canvas, const graphics::Rect& frame, const graphics::Path& shape,
                      desktop::Material material, double alpha);
    void drawMenuBar(graphics::Canvas& canvas, const desktop::Rect& display);
    void drawMenu(graphics::Canvas& canvas, const desktop::WindowInfo& window, const desktop::OpenMenu& menu);
    void drawStatusItem(graphics::Canvas& canvas, const desktop::WindowInfo& window, const desktop::WindowStyle& style);
    const graphics::TextLayout& text(const std::string& caption, const graphics::TextStyle& style, double room);
    // The drop shadow of a simulated app's window of a size, made once: a
    // picture of the shadow alone (the window's own area cut out), larger
    // than the window by `shadowMargin` on every side.
    const graphics::Image& shadowFor(graphics::Size size, double scale);
    void drawFrameOf(graphics::Canvas& canvas, const graphics::Rect& frame, const graphics::Color& body);
    // The drop shadow of an own window that asks for one, cast by its pixels
    // (and its material's shape), made when first needed and kept until the
    // window gets another buffer or size, as the platform keeps a window's
    // shadow until it is told to compute it again.
    const graphics::Image& ownShadowFor(const desktop::WindowInfo& window, const graphics::Image& content,
                                        const graphics::Path* materialShape, double scale);
    const graphics::Image& frameTemplate(const graphics::Color& body, double scale);

    struct Frame {
        graphics::Image target;
        graphics::Image wallpaper;
        graphics::Rect area;
    };

    const DesktopModel& model_;
    bool skipsHidden_ = true;
    std::map<desktop::DisplayID, Frame> frames_;
    std::map<desktop::WindowNumber, graphics::Image> contents_;
    std::map<std::tuple<double, double, double>, graphics::Image> shadows_;
    std::map<std::tuple<double, double, double, double>, graphics::Image> frameTemplates_;
    struct OwnShadow {
        double width = 0, height = 0, scale = 0;
        graphics::Image image;
    };
    std::map<desktop::WindowNumber, OwnShadow> ownShadows_;
    // Laid-out captions by text, room, size, weight and colour.
    std::map<std::tuple<std::string, double, double, int, double, double, double, double>, graphics::TextLayout>
        titles_;
};

}  // namespace tarnhollow::desktopsim
