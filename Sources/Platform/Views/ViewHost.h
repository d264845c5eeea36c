// Hosts a view in one window buffer: renders it at the window's scale,
// repaints only what changed, animates on the main loop's clock and turns
// the window's input into view events. A frame paints only the elements
// that changed since the last one (and those around them); the others
// hand their drawing on from the last frame's list, and only the pixels
// where the two lists differ are drawn again.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Dispatch/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Input.h"
#include "Platform/Views/Render.h"
#include "Platform/Views/ViewGraph.h"

namespace tarnhollow::platform::views {

class ViewHost {
public:
    ViewHost(View root, Size size, double scale = 2, EnvironmentValues environment = {});
    ~ViewHost();
    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;

    void setRoot(View root);
    // A new picture of the size, painted whole at the next frame. When the
    // last full frame covered itself opaquely (Render.h: opaqueStart) it
    // comes uncleared and that frame clears only what it leaves uncovered;
    // a window not seen meanwhile clears it whole.
    void setSize(Size size);
    void setEnvironment(EnvironmentValues environment);
    // Whether the user is live-resizing the window (dragging its size).
    // Meanwhile a frame may draw a kept layer resized with the window from
    // its picture at the size it had, scaled (StandIns, Render.h); the frame
    // after the resize ends is drawn whole and exactly, the pixels a frame
    // of that size drawn afresh gives.
    void setLiveResize(bool resizing);
    bool liveResize() const { return liveResize_; }
    // Whether the window can be seen: ordered in, and neither covered,
    // minimized, hidden with its app nor on a sleeping display. The views
    // read it as `windowVisible` (and pause their timers); unseen, the host
    // draws nothing and runs no animation frames, and once seen again it
    // draws at once what changed meanwhile.
    void setWindowVisible(bool visible);
    bool windowVisible() const { return windowVisible_; }
    // While the window is ordered out, its views wait (ViewGraph::setHeld):
    // nothing is evaluated, laid out or drawn for it until it is let go or
    // someone measures or paints it.
    void setHeld(bool held) { graph_->setHeld(held); }
    Size size() const { return size_; }
    double scale() const { return scale_; }

    // Updates (when something changed) and repaints what differs from the
    // last frame; returns the repainted rectangles in points. Runs by itself
    // after every update and on each animation frame.
    std::vector<Rect> render();
    // Paints the picture though the window cannot be seen (the views still
    // read it as unseen) and asks for no frames: a window drawn ahead of its
    // first showing, at a quiet moment, then draws only what changed since.
    std::vector<Rect> paintOutOfSight();
    // The window buffer (premultiplied ARGB at the scale).
    const graphics::Image& image() const { return image_; }
    const DisplayList& displayList() const { return list_; }
    // The behind-window materials the last frame drew (`materialRegions`)
    // within the window, for the window server to blur behind the window.
    const std::vector<MaterialRegion>& materials() const { return materials_; }
    // Told after every repaint with what it touched (a window pushes it on).
    std::function<void(const std::vector<Rect>&)> onDamage;
    // Told after an update that was not drawn because the window cannot be
    // seen (what it publishes besides its pixels may follow).
    std::function<void()> onUnseenUpdate;
    std::uint64_t framesRendered() const { return frames_; }
    // How many elements the last frame painted; the others it took from the
    // frame before, unchanged (Painter::keep).
    std::size_t elementsPainted() const { return elementsPainted_; }
    // Changes to what accessibility shows, counted up to the last frame
    // (ViewGraph::accessibilityChanges): the tree built after a frame says
    // what the tree built after an earlier frame with the same count said.
    std::uint64_t accessibilityVersion() const { return accessibilityVersion_; }
    bool animating() const { return frameTimer_.active(); }
    // The pixels kept beneath a drawing that changes in place (Render.h).
    const Underlay& underlay() const { return underlay_; }

    ViewGraph& graph() { return *graph_; }
    EventRouter& events() { return *router_; }

private:
    // A frame, in its steps: the tree's changes taken in, then (unless the
    // window is unseen or nothing changed) the next list painted, a new
    // picture cleared where that list leaves it uncovered, the materials
    // told, the damage drawn and the next frame asked for.
    std::vector<Rect> paint(bool unseen);
    void takeInChanges();
    void passUnseen();  // an update the window did not draw
    bool frameStands() const;
    // Paints the next list over the last one; returns where they differ
    // (all of the window after a new picture).
    std::vector<Rect> paintList();
    void clearWhatStaysUncovered();
    // Draws the list within the damage, each rectangle first widened to
    // whole pixels; `whole`: the damage is the window, on a new picture.
    void drawDamage(std::vector<Rect>& damage, bool whole);
    void followFrame();
    void scheduleFrame();
    void clearImage();  // clears a new picture that came uncleared

    std::unique_ptr<ViewGraph> graph_;
    std::unique_ptr<EventRouter> router_;
    Size size_;
    double scale_;
    graphics::Image image_;
    DisplayList list_;
    std::vector<MaterialRegion> materials_;
    Underlay underlay_;
    StandIns standIns_;
    bool liveResize_ = false;
    bool drewStandIns_ = false;  // a frame of this live resize drew from stand-ins
    bool fullRepaint_ = true;
    // Whether the picture's pixels are known clear, or may hold what its
    // buffer held (setSize), and whether the last full repaint's first
    // drawing covered it opaquely (Render.h: opaqueStart).
    bool imageClear_ = true;
    bool coversItself_ = false;
    std::uint64_t paintedUpdate_ = 0;  // the update the last frame drew
    bool movedAtLastFrame_ = false;    // something still moved after it
    std::uint64_t frames_ = 0;
    std::size_t elementsPainted_ = 0;
    std::uint64_t accessibilityVersion_ = 0;
    dispatch::SourceHandle frameTimer_;
    bool rendering_ = false;
    bool windowVisible_ = true;
    std::uint64_t unseenUpdate_ = 0;  // the last update told as not drawn
};

}  // namespace tarnhollow::platform::views
