/*
 * Draws the island and closes the loop between a face's measured size and the glass around it.
 * Each FaceSlot reports its content's size into IslandState; IslandView reads the active face's
 * size back through shapeSize and sizes the glass, outline and gradient from it. The loop settles
 * because slots measure content at its natural size, whatever the glass does.
 */
#include "TarnhollowUI/Islands/IslandView.h"

#include <algorithm>

#include "Platform/Views/Views.h"
#include "TarnhollowUI/Islands/IslandAlertFace.h"
#include "TarnhollowUI/Islands/IslandCompactFace.h"
#include "TarnhollowUI/Islands/IslandMotion.h"
#include "TarnhollowUI/Islands/IslandOpenFace.h"
#include "TarnhollowUI/Theme/Motion.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

using namespace platform::views;
using Face = core::SessionIsland::Face;

PathData islandPath(const Rect& rect, double bottomRadius, bool openTop) {
    // The 10 points per side are room for the flares and match the 20 that IslandView adds to the
    // width. A rectangle narrower than 20 gives a body of zero width, not a negative one.
    const Rect body = Rect::make(rect.minX() + 10, rect.minY(), std::max(0.0, rect.width - 20), rect.height);
    // Capping at half the body keeps the two bottom curves from crossing. A rectangle 240 by 34
    // with radius 17 gives min(17, 17, 110) = 17.
    const double q = std::max(0.0, std::min({body.height / 2, bottomRadius, body.width / 2}));
    const double f = std::min(body.height / 2, 10.0);
    PathData path;
    path.moveTo({rect.minX(), rect.minY()});
    // The control point is the body's own top corner, which bends the flare inward from the
    // rectangle's corner to the side.
    path.quadTo({body.minX(), rect.minY()}, {body.minX(), rect.minY() + f});
    path.lineTo({body.minX(), rect.maxY() - q});
    path.quadTo({body.minX(), rect.maxY()}, {body.minX() + q, rect.maxY()});
    path.lineTo({body.maxX() - q, rect.maxY()});
    path.quadTo({body.maxX(), rect.maxY()}, {body.maxX(), rect.maxY() - q});
    path.lineTo({body.maxX(), rect.minY() + f});
    path.quadTo({body.maxX(), rect.minY()}, {rect.maxX(), rect.minY()});
    // Clipping uses the closed outline; the open one spares the island a hairline along its top.
    if (!openTop) path.close();
    return path;
}

Shape islandShape(double bottomRadius, bool openTop) {
    // The radius travels as shape data instead of being captured, so that it can be interpolated
    // when the face changes.
    return Shape::custom(
        [openTop](const Rect& rect, const std::vector<double>& data) {
            return islandPath(rect, data.empty() ? 0 : data[0], openTop);
        },
        {bottomRadius});
}

double islandBottomRadius(Face face, Size shape) {
    switch (face) {
        case Face::compact: return shape.height * 0.5;
        case Face::open: return 20;
        case Face::alert: return 24;
    }
    return 20;
}

double toolbarFadeStop(double height) {
    // Short shapes also avoid the division here. Taller ones fade within the first 46 points:
    // height 120 gives 0.383, while height 50 would give 0.92 and is capped to stay ahead of the
    // final stop at 1.
    if (height <= 46) return 0.9;
    return std::min(46 / height, 0.9);
}

namespace {

Animation islandMotion() { return Motion::reduce() ? Animation::easeOut(0.15) : Animation::spring(0.3, 0.78); }

}  // namespace

View FaceSlot::body() const {
    const bool active = face == state->island().face();
    const bool still = Motion::reduce();
    auto measured = state;
    const Face slot = face;
    const Animation fade = active ? (still ? Animation::easeInOut(0.15) : Animation::spring(0.34, 0.85)).delay(0.06)
                                  : Animation::easeOut(still ? 0.15 : 0.16);
    // Without fixedSize the content could take on the size of the frame around it, and the
    // measurement would follow the glass instead of driving it.
    return content.fixedSize()
        .background(GeometryReader([](const GeometryProxy& proxy) {
            // The clear rectangle draws nothing; it is there to carry the size up as a preference.
            return Shape::rectangle().fill(Color::clear()).preference<FaceSizeKey>(proxy.size);
        }))
        .onPreferenceChange<FaceSizeKey>([measured, slot](const Size& size) { measured->setFaceSize(slot, size); })
        .opacity(active ? 1 : 0)
        .blur(active || still ? 0 : 5)
        .scaleEffect(active || still ? 1 : 0.95, UnitPoint::top())
        .animation(fade, active)
        .allowsHitTesting(active)
        .accessibilityHidden(!active);
}

View IslandView::body() const {
    const auto& p = environment().get<PaletteKey>();
    const Size shape = state->shapeSize();
    const auto& island = state->island();
    const Face face = island.face();
    const double radius = islandBottomRadius(face, shape);
    const LinearGradient tint{.stops = {{toolbarColor(state->browser(), p.dark).opacity(0.96), 0},
                                        {p.glassTop, toolbarFadeStop(shape.height)},
                                        {p.glassBottom, 1}}};
    // The frame is 20 points wider than the faces' frame below, so the stack centres the faces on
    // the body, between the flares.
    View glass = ZStack(Alignment::top(),
                        {VisualEffect(p.dark ? Material::hudWindow : Material::popover), Shape::rectangle().fill(tint)})
                     .clipShape(islandShape(radius, false))
                     .overlay(islandShape(radius, true).stroke(p.edge.opacity(p.dark ? 0.9 : 0.6), 0.5))
                     .shadow(p.dark ? Color::black(0.5) : p.ink.opacity(0.22), 14, 0, 8)
                     .frame({.width = shape.width + 20, .height = shape.height});
    View faces = ZStack(Alignment::top(), {FaceSlot(Face::compact, state, CompactFace(state, screen)),
                                           FaceSlot(Face::open, state, OpenFace(state, screen)),
                                           FaceSlot(Face::alert, state, AlertFace(island.alert()))})
                     .frame({.width = shape.width, .height = shape.height, .alignment = Alignment::top()})
                     .clipped(false);
    const Animation motion = islandMotion();
    // Animating on the face as well as the shape matters when two faces measure the same: the size
    // then stays put but the radius still changes.
    return shake(ZStack(Alignment::top(), {glass, faces})
                     .frame({.width = shape.width + 20, .height = shape.height, .alignment = Alignment::top()}),
                 state->shakes())
        .animation(motion, shape)
        .animation(motion, face)
        .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()})
        .accessibilityElement(ChildrenMode::contain)
        .accessibilityIdentifier("island");
}

}  // namespace tarnhollow::ui
