// The main window's background: its base colour (light or dark) and the
// line art fitted to the window, at `shapes` percent of the art's own
// opacities (0 leaves the base colour alone). It takes no clicks. The
// picture is drawn once per size, strength and appearance and kept, so a
// repaint copies it instead of stroking the art again. A new one (a window
// being resized asks for one on every frame) is drawn on a thread of its
// own from when the layout asks for it, beside the rest of the layout.
// On whole pixels it is promised opaque (DeferredImage::opaque): the
// window's picture beneath it need not be cleared. While the window is
// live-resized (`resizing`) it shows the picture it had when the resize
// began, stretched to each new size, as the panes show theirs; once the
// resize ends, the exact picture of the size.
#pragma once

#include <memory>

#include "Platform/Graphics/DeferredImage.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"

namespace tarnhollow::ui {

struct WindowGround final : platform::views::ComponentOf<WindowGround> {
    int shapes = 35;
    bool dark = false;
    bool resizing = false;
    platform::views::View body() const override;

    // The picture of a window of `size` points at the scale (kept: the last
    // two asked for), being made from the first time it is asked for.
    static std::shared_ptr<const platform::graphics::DeferredImage> picture(platform::graphics::Size size, int shapes,
                                                                             bool dark, double scale);
    // The last picture made by `picture` of these shapes, appearance and
    // scale, stretched to `size` (its nearest pixel to each), being made from
    // the first time it is asked for; `picture` itself when there is none.
    static std::shared_ptr<const platform::graphics::DeferredImage> stretchedPicture(platform::graphics::Size size,
                                                                                     int shapes, bool dark,
                                                                                     double scale);
    static std::size_t pictureRenders();
    // Lets the kept pictures go but the last one asked for (the window
    // closed): the window opened again at its size draws no ground afresh,
    // which would add a good part to its first frame.
    static void dropOlderPictures();
};

}  // namespace tarnhollow::ui
