// The full-screen layer of the onboarding tour. On the steps that point at
// something (the menu-bar icon, three controls of the open start sheet) it
// dims the screen around a cut-out and rings it, and lets every click
// through; on the other steps it dims the whole screen and centres a card:
// the tour card, the permissions card or the usage-counts consent card (the
// consent card also when no tour runs and the question is owed). After the
// tour ends it goes on drawing the last step while its surface fades out.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Platform/Graphics/Geometry.h"
#include "Platform/Views/Views.h"
#include "TarnhollowCore/Flow/AppFlow.h"
#include "TarnhollowUI/Panels/SurfaceGeometry.h"

namespace tarnhollow::ui {

// The ring's cut-out and stroke for a hole: the hole grown by 5 (capsule) or
// 6, with the capsule's radius half its height or 16; the stroke lies 1.5
// outside it. A missing hole stands off screen.
struct RingGeometry {
    platform::graphics::Rect cutout;
    double radius = 0;
    platform::graphics::Rect stroke;
    double strokeRadius = 0;
    friend bool operator==(const RingGeometry&, const RingGeometry&) = default;
};
RingGeometry ringGeometry(const std::optional<platform::graphics::Rect>& hole, bool capsule);

// The dim that surrounds the cut-out and the blue ring around it. The
// drawing is hidden from accessibility; the cut-out, while there is a hole,
// is published as the empty element "tour-hole" at its place.
struct Ring final : platform::views::ComponentOf<Ring> {
    Ring(std::optional<platform::graphics::Rect> hole, bool capsule) : hole(hole), capsule(capsule) {}
    std::optional<platform::graphics::Rect> hole;
    bool capsule;
    platform::views::View body() const override;
};

struct TourScrim final : platform::views::ComponentOf<TourScrim> {
    // `consentCard(inTour)` makes the usage-counts consent card.
    using ConsentMaker = std::function<platform::views::View(bool inTour)>;
    TourScrim(std::shared_ptr<core::AppFlow> flow, ConsentMaker consentCard)
        : flow(std::move(flow)), consentCard(std::move(consentCard)) {}
    std::shared_ptr<core::AppFlow> flow;
    ConsentMaker consentCard;
    platform::views::View body() const override;

private:
    platform::views::View card(core::TourStep step, bool consent) const;
};

}  // namespace tarnhollow::ui
