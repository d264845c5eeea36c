// Animations, transactions and transitions. Time comes only from the main
// loop's clock, so a test on the manual clock steps every animation.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Views/Geometry.h"

namespace tarnhollow::platform::views {

// A timing curve: progress (0 at the start, 1 at rest; springs overshoot)
// as a function of the time since the animation began.
class Animation {
public:
    enum class Kind { none, linear, easeIn, easeOut, easeInOut, bezier, spring };

    Animation() = default;
    static Animation none() { return {}; }
    static Animation linear(double duration);
    static Animation easeIn(double duration);
    static Animation easeOut(double duration);
    static Animation easeInOut(double duration);
    // A cubic Bézier timing curve through (0,0), (x1,y1), (x2,y2), (1,1).
    static Animation timingCurve(double x1, double y1, double x2, double y2, double duration);
    // A damped spring: `response` is the period of the undamped spring in
    // seconds, `dampingFraction` 1 for critical damping, below for bounce.
    static Animation spring(double response = 0.55, double dampingFraction = 0.825);

    Animation delay(double seconds) const;
    Animation repeatForever(bool autoreverses = true) const;
    Animation repeatCount(int count, bool autoreverses = true) const;
    Animation speed(double factor) const;

    bool isNone() const { return kind_ == Kind::none; }
    Kind kind() const { return kind_; }
    double duration() const;  // until at rest (springs: until settled); infinite when repeating forever
    // Progress at `elapsed` seconds after the start.
    double progress(double elapsed) const;
    bool finished(double elapsed) const;

    friend bool operator==(const Animation&, const Animation&) = default;

private:
    double baseProgress(double t) const;  // one run, t from 0 to duration
    double baseDuration() const;
    Kind kind_ = Kind::none;
    double duration_ = 0;
    double x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
    double response_ = 0, damping_ = 1;
    double delay_ = 0;
    double speed_ = 1;
    int repeats_ = 1;  // < 0: forever
    bool autoreverses_ = false;
};

// Where a spring stands `t` seconds after it left `from` with `velocity`
// (units per second) toward `to`; `response` and `dampingFraction` as in
// `Animation::spring`.
struct SpringMotion {
    double value = 0;
    double velocity = 0;
};
SpringMotion springMotion(double from, double velocity, double to, double response, double dampingFraction, double t);

// One step of a keyframe track: it moves the value toward `target` for
// `duration` seconds, then the next step takes over from where it left the
// value (a spring step also hands on its velocity).
struct Keyframe {
    enum class Kind { spring, linear };
    Kind kind = Kind::spring;
    double target = 0;
    double duration = 0;
    double response = 0.5;  // spring steps
    double damping = 1;

    // A spring of the given duration (its response) and bounce: 0 settles
    // without overshoot, up to 1 bounces more, below 0 is overdamped.
    static Keyframe spring(double target, double duration, double springDuration = 0.5, double bounce = 0);
    static Keyframe linear(double target, double duration);
};

// Steps played in order from an initial value. The last spring step runs on
// past its duration until it rests at its target.
class KeyframeTrack {
public:
    KeyframeTrack() = default;
    explicit KeyframeTrack(std::vector<Keyframe> steps) : steps_(std::move(steps)) {}
    const std::vector<Keyframe>& steps() const { return steps_; }
    // The sum of the steps' durations.
    double duration() const;
    // The value `t` seconds after a play from `initial` began.
    double value(double initial, double t) const;
    // Past the steps and at rest: the value is the last target from now on.
    bool finished(double initial, double t) const;

private:
    SpringMotion motion(double initial, double t) const;
    std::vector<Keyframe> steps_;
};

// The context of a state change: which animation carries it.
struct Transaction {
    std::optional<Animation> animation;  // none: changes show at once
    bool disablesAnimations = false;
    bool animated() const { return animation && !animation->isNone() && !disablesAnimations; }
};

// The transaction of the change being made now (set by withAnimation).
const Transaction& currentTransaction();

// Runs `change` with `animation` carrying the view changes it causes.
void withAnimation(const Animation& animation, const std::function<void()>& change);
void withTransaction(const Transaction& transaction, const std::function<void()>& change);
// Runs `change` so that what it causes shows at once.
void withoutAnimation(const std::function<void()>& change);

// How a view arrives and leaves: the look of its "active" end (fully away);
// the identity end is the view as it is.
struct TransitionEffect {
    double opacity = 1;
    Point offset;
    double scale = 1;
    UnitPoint scaleAnchor = UnitPoint::center();
    double blur = 0;
    // Moves by the view's own size toward an edge.
    std::optional<Edge> moveEdge;
};

class Transition {
public:
    Transition() = default;
    static Transition identity() { return Transition(); }
    static Transition opacity();
    static Transition move(Edge edge);
    static Transition offset(double x, double y);
    static Transition scale(double from, UnitPoint anchor = UnitPoint::center());
    static Transition blur(double radius);
    // A transition between an active and an identity look.
    static Transition modifier(TransitionEffect active, TransitionEffect identity = {});
    static Transition asymmetric(Transition insertion, Transition removal);
    Transition combined(const Transition& other) const;
    Transition animation(Animation animation) const;

    // The look at `activeness` (1 fully away, 0 in place) for an insertion
    // or a removal.
    TransitionEffect effect(double activeness, bool insertion, Size size) const;
    const std::optional<Animation>& ownAnimation() const { return animation_; }

private:
    struct Part {
        TransitionEffect active, identity;
    };
    std::vector<Part> insertion_, removal_;
    std::optional<Animation> animation_;
};

}  // namespace tarnhollow::platform::views
