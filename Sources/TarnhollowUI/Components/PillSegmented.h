// The sliding-pill family: a segmented control whose chosen segment sits on
// a raised pill that slides between segments, and the selection and hover
// pills lists put behind their rows. One pill per family and namespace, so
// a change of the marked row moves it rather than fading one out and
// another in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Views/View.h"
#include "TarnhollowUI/Theme/Palette.h"

namespace tarnhollow::ui {

// A fresh matched-geometry namespace for a control shown for the first time.
std::string newPillNamespace();

// The raised pill behind a chosen segment.
struct SegmentPillInputs {
    double radius = 8;
    bool edged = false;
    std::string ns;  // the matched-geometry namespace of its control
};
struct SegmentPill final : views::ComponentWith<SegmentPill, SegmentPillInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

// A segmented control over values of any kind. It never changes the
// selection itself: a click calls `choose`, and the pill moves when the
// caller passes the new `selected`.
template <class A>
struct PillSegmentedInputs {
    std::vector<A> items;
    A selected{};
    bool enabled = true;
    bool pillEdge = false;
    std::function<std::string(const A&)> idOf;  // a segment's accessibility identifier
    std::function<std::string(const A&)> labelOf;
    std::function<void(const A&)> choose;
};
template <class A>
struct PillSegmented final : views::ComponentWith<PillSegmented<A>, PillSegmentedInputs<A>> {
    using views::ComponentWith<PillSegmented<A>, PillSegmentedInputs<A>>::ComponentWith;
    views::View body() const override;
};

struct PillSegment {
    std::string id, label;
    bool chosen;
    std::function<void()> action;
};

// The drawn control behind every PillSegmented, whatever its item type.
struct PillTrackInputs {
    std::vector<PillSegment> segments;
    bool enabled = true;
    bool pillEdge = false;
    std::string ns;
    int selectedIndex = -1;
};
struct PillTrack final : views::ComponentWith<PillTrack, PillTrackInputs> {
    using ComponentWith::ComponentWith;
    views::View body() const override;
};

template <class A>
views::View PillSegmented<A>::body() const {
    auto ns = this->template state<std::string>(newPillNamespace());
    PillTrackInputs track{.enabled = this->enabled, .pillEdge = this->pillEdge, .ns = *ns};
    for (std::size_t i = 0; i < this->items.size(); ++i) {
        const A& item = this->items[i];
        bool chosen = item == this->selected;
        if (chosen) track.selectedIndex = static_cast<int>(i);
        track.segments.push_back({this->idOf(item), this->labelOf(item), chosen, [c = this->choose, item] {
                                      if (c) c(item);
                                  }});
    }
    return PillTrack(std::move(track));
}

// Puts the list's selection pill behind `row` while `on`.
views::View selectionPill(views::View row, bool on, const std::string& ns, Color fill, double radius,
                          std::optional<Color> ring = std::nullopt);
// Puts the list's hover pill behind `row` while `on` (fading in and out).
views::View hoverPill(views::View row, bool on, const std::string& ns, Color fill, double radius);

// What a list keeps to drive its hover pill.
struct HighlightState {
    std::optional<std::string> hovered;
    bool slides = false;
    // The pointer entered a row: slide only when it came from another row.
    void enter(const std::string& row) {
        slides = hovered.has_value();
        hovered = row;
    }
    // The state once the pointer left the whole list. (Made afresh rather
    // than copied and reset: g++ 12 at -O2 takes a copied optional string
    // for one that may be uninitialized.)
    HighlightState left() const { return {.hovered = std::nullopt, .slides = slides}; }
    friend bool operator==(const HighlightState&, const HighlightState&) = default;
};

}  // namespace tarnhollow::ui
