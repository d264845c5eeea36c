// Drifting, twinkling white specks, animated only while they can be seen:
// the timeline pauses (showing the still arrangement of time 0) while the
// window is hidden, minimized or covered, under Reduce Motion, and while the
// interface is drawn as a still picture. Takes no clicks; hidden from
// accessibility.
#pragma once

#include <vector>

#include "Platform/Views/View.h"

namespace tarnhollow::ui {

struct SparkleFieldInputs {
    bool reduceMotion = false;
};
struct SparkleField final : platform::views::ComponentWith<SparkleField, SparkleFieldInputs> {
    using ComponentWith::ComponentWith;

    struct Particle {
        platform::views::Rect rect;
        double opacity = 0;
        friend bool operator==(const Particle&, const Particle&) = default;
    };
    // The 28 specks at `time` seconds in a field of `size`; none when either
    // side is not positive. Pure.
    static std::vector<Particle> particles(double time, platform::views::Size size);

    platform::views::View body() const override;
};

}  // namespace tarnhollow::ui
