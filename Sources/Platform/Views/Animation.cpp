/*
 * Turns elapsed seconds into progress, positions and looks, by closed formulas rather than by
 * stepping state from frame to frame. An Animation maps elapsed time through its delay, speed and
 * repeats to the time within one run, and then through a Bézier or spring curve. A KeyframeTrack
 * replays its steps from the start at each query and hands value and velocity from one step to the
 * next. A Transition folds its parts into a single look for a given activeness. The one shared
 * state is the current transaction, which the with… functions swap for the length of a callback.
 */
#include "Platform/Views/Animation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Views/TimingCurve.h"

namespace tarnhollow::platform::views {

namespace {

// One coordinate of a cubic Bézier whose end points are 0 and 1. The first end point contributes
// nothing, so its u cubed term is left out.
double bezierComponent(double t, double p1, double p2) {
    double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

}  // namespace

// Finds the curve parameter whose x is the given time fraction, then returns the y there.
// Bisection needs x to rise with the parameter, which holds while x1 and x2 lie in 0 to 1. Forty
// halvings narrow the bracket to about 1e-12. With y1 or y2 outside 0 to 1 the result may
// overshoot.
double cubicBezierTiming(double x, double x1, double y1, double x2, double y2) {
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (bezierComponent(t, x1, x2) < x)
            lo = t;
        else
            hi = t;
    }
    return bezierComponent(t, y1, y2);
}

namespace {

// The share of the travelled distance at which a spring counts as settled.
constexpr double settleTolerance = 0.0005;

}  // namespace

Animation Animation::linear(double d) {
    Animation a;
    a.kind_ = Kind::linear;
    a.duration_ = std::max(0.0, d);
    return a;
}

Animation Animation::timingCurve(double x1, double y1, double x2, double y2, double d) {
    Animation a;
    a.kind_ = Kind::bezier;
    a.duration_ = std::max(0.0, d);
    a.x1_ = x1, a.y1_ = y1, a.x2_ = x2, a.y2_ = y2;
    return a;
}

// Built as a timing curve and then relabelled. The kind takes part in ==, so easeIn(1) differs
// from a timingCurve with the same control points.
Animation Animation::easeIn(double d) {
    auto a = timingCurve(0.42, 0, 1, 1, d);
    a.kind_ = Kind::easeIn;
    return a;
}
Animation Animation::easeOut(double d) {
    auto a = timingCurve(0, 0, 0.58, 1, d);
    a.kind_ = Kind::easeOut;
    return a;
}
Animation Animation::easeInOut(double d) {
    auto a = timingCurve(0.42, 0, 0.58, 1, d);
    a.kind_ = Kind::easeInOut;
    return a;
}

// The floor on response keeps the angular frequency, 2π / response, finite. A damping of 0 is let
// through and swings without dying down.
Animation Animation::spring(double response, double dampingFraction) {
    Animation a;
    a.kind_ = Kind::spring;
    a.response_ = std::max(response, 0.001);
    a.damping_ = std::max(dampingFraction, 0.0);
    return a;
}

// Delays add up and negative ones count as 0. The delay is in real seconds: progress() subtracts
// it before applying the speed.
Animation Animation::delay(double seconds) const {
    auto a = *this;
    a.delay_ += std::max(0.0, seconds);
    return a;
}
Animation Animation::repeatForever(bool autoreverses) const {
    auto a = *this;
    a.repeats_ = -1;
    a.autoreverses_ = autoreverses;
    return a;
}
// Counts below 1 become 1, which keeps them apart from the -1 that stands for repeating forever.
Animation Animation::repeatCount(int count, bool autoreverses) const {
    auto a = *this;
    a.repeats_ = std::max(1, count);
    a.autoreverses_ = autoreverses;
    return a;
}
// Factors multiply, so speed(2).speed(2) runs four times as fast. Zero and negative factors are
// ignored, which keeps speed_ above 0 for the division in duration().
Animation Animation::speed(double factor) const {
    auto a = *this;
    if (factor > 0) a.speed_ *= factor;
    return a;
}

double Animation::baseDuration() const {
    switch (kind_) {
        case Kind::none: return 0;
        case Kind::spring: {
            double w0 = 2 * std::numbers::pi / response_;
            // The floor of 0.05 keeps the run finite for a spring with no damping.
            double decay = std::max(damping_, 0.05) * w0;
            // Past critical damping the slower of the two exponentials decides how long settling
            // takes.
            if (damping_ > 1) decay = w0 * (damping_ - std::sqrt(damping_ * damping_ - 1));
            // The envelope (with its polynomial factor) under the tolerance.
            return (std::log(1 / settleTolerance) + std::log(1 + w0 * 2)) / decay;
        }
        default: return duration_;
    }
}

double Animation::baseProgress(double t) const {
    switch (kind_) {
        case Kind::none: return 1;
        case Kind::linear: return duration_ <= 0 ? 1 : std::clamp(t / duration_, 0.0, 1.0);
        case Kind::easeIn:
        case Kind::easeOut:
        case Kind::easeInOut:
        case Kind::bezier:
            if (duration_ <= 0) return 1;
            return cubicBezierTiming(std::clamp(t / duration_, 0.0, 1.0), x1_, y1_, x2_, y2_);
        case Kind::spring: {
            if (t <= 0) return 0;
            double w0 = 2 * std::numbers::pi / response_;
            double z = damping_;
            // Below critical damping: a decaying swing at the damped frequency wd. Critical
            // damping has its own formula below because wd, and s in the last case, would be 0
            // there and are divided by.
            if (z < 1) {
                double wd = w0 * std::sqrt(1 - z * z);
                return 1 - std::exp(-z * w0 * t) * (std::cos(wd * t) + (z * w0 / wd) * std::sin(wd * t));
            }
            if (z == 1) return 1 - std::exp(-w0 * t) * (1 + w0 * t);
            double s = std::sqrt(z * z - 1);
            double r1 = -w0 * (z - s), r2 = -w0 * (z + s);
            // x(0) = 0, x'(0) = 0 for a unit step.
            double c2 = r1 / (r2 - r1);
            // The weights make 1 + c1 + c2 equal 0, so the curve starts at 0, and r1 * c1 + r2 *
            // c2 equal 0, so it starts at rest.
            double c1 = -1 - c2;
            return 1 + c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        }
    }
    return 1;
}

// The delay is not divided by the speed. linear(2) with repeatCount(3), speed(2) and delay(1)
// lasts 1 + 2 * 3 / 2 = 4 seconds.
double Animation::duration() const {
    if (kind_ == Kind::none) return 0;
    if (repeats_ < 0) return INFINITY;
    return delay_ + baseDuration() * repeats_ / speed_;
}

bool Animation::finished(double elapsed) const { return kind_ == Kind::none || elapsed >= duration(); }

double Animation::progress(double elapsed) const {
    if (kind_ == Kind::none) return 1;
    double t = (elapsed - delay_) * speed_;
    if (t <= 0) return 0;
    double d = baseDuration();
    if (d <= 0) return 1;
    // A single run ends on exactly 1, dropping the small remainder a spring still has at its
    // settling time.
    if (repeats_ == 1) return t >= d ? 1 : baseProgress(t);
    double runs = std::floor(t / d);
    if (repeats_ > 0 && runs >= repeats_) {
        // An even number of autoreversing runs ends where it began, so the final progress is 0 and
        // not 1.
        bool reversedEnd = autoreverses_ && repeats_ % 2 == 0;
        return reversedEnd ? 0 : 1;
    }
    double within = t - runs * d;
    // Odd runs play backwards. With a one second linear run, 1.25 seconds is run 1 at 0.25, which
    // gives 0.75.
    bool reversed = autoreverses_ && static_cast<long long>(runs) % 2 == 1;
    return reversed ? 1 - baseProgress(within) : baseProgress(within);
}

// Solves the damped spring for the displacement from the target, with position and velocity at
// time 0 as given. The velocity returned is the exact derivative of the value, so another spring
// can take over without a kink.
SpringMotion springMotion(double from, double velocity, double to, double response, double damping, double t) {
    if (t <= 0) return {from, velocity};
    double w0 = 2 * std::numbers::pi / std::max(response, 0.001);
    double z = std::max(damping, 0.0);
    double u0 = from - to;  // displacement from rest
    double u = 0, du = 0;
    if (z < 1) {
        double wd = w0 * std::sqrt(1 - z * z);
        // b is chosen so that the derivative at time 0 equals the incoming velocity.
        double a = u0, b = (velocity + z * w0 * u0) / wd;
        double e = std::exp(-z * w0 * t), c = std::cos(wd * t), s = std::sin(wd * t);
        u = e * (a * c + b * s);
        du = e * ((-z * w0 * a + wd * b) * c + (-z * w0 * b - wd * a) * s);
    } else if (z == 1) {
        double a = u0, b = velocity + w0 * u0;
        double e = std::exp(-w0 * t);
        u = (a + b * t) * e;
        du = (b - w0 * (a + b * t)) * e;
    } else {
        double s = std::sqrt(z * z - 1);
        double r1 = -w0 * (z - s), r2 = -w0 * (z + s);
        // Solves c1 + c2 = u0 together with r1 * c1 + r2 * c2 = velocity.
        double c2 = (velocity - r1 * u0) / (r2 - r1), c1 = u0 - c2;
        u = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        du = r1 * c1 * std::exp(r1 * t) + r2 * c2 * std::exp(r2 * t);
    }
    return {to + u, du};
}

// Maps bounce to damping: 0 gives 1, 0.3 gives 0.7, 1 gives 0, and -0.5 gives 1 / 0.5 = 2. The
// limit at -0.99 keeps the divisor above 0.
Keyframe Keyframe::spring(double target, double duration, double springDuration, double bounce) {
    Keyframe k;
    k.kind = Kind::spring;
    k.target = target;
    k.duration = std::max(0.0, duration);
    k.response = std::max(springDuration, 0.001);
    // A bounce below 0 stretches the damping past critical.
    k.damping = bounce >= 0 ? 1 - std::min(bounce, 1.0) : 1 / (1 + std::max(bounce, -0.99));
    return k;
}

Keyframe Keyframe::linear(double target, double duration) {
    Keyframe k;
    k.kind = Kind::linear;
    k.target = target;
    k.duration = std::max(0.0, duration);
    return k;
}

double KeyframeTrack::duration() const {
    double d = 0;
    for (const auto& k : steps_) d += k.duration;
    return d;
}

SpringMotion KeyframeTrack::motion(double initial, double t) const {
    SpringMotion m{initial, 0};
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const auto& k = steps_[i];
        bool last = i + 1 == steps_.size();
        // Earlier steps stop at their duration, while the last gets the whole remaining time so
        // that a spring can come to rest.
        double within = last ? t : std::min(t, k.duration);
        if (k.kind == Keyframe::Kind::spring) {
            m = springMotion(m.value, m.velocity, k.target, k.response, k.damping, within);
        } else {
            double f = k.duration <= 0 ? 1 : std::clamp(within / k.duration, 0.0, 1.0);
            // A linear step reports its slope while it moves and 0 once complete, so a spring that
            // follows it starts from rest.
            double v = f < 1 && k.duration > 0 ? (k.target - m.value) / k.duration : 0;
            m = {m.value + (k.target - m.value) * f, v};
        }
        if (t <= k.duration) return m;
        t -= k.duration;
    }
    return m;
}

// Once finished, the exact target replaces the nearly settled value. An empty track stays at the
// initial value.
double KeyframeTrack::value(double initial, double t) const {
    if (finished(initial, t)) return steps_.empty() ? initial : steps_.back().target;
    return motion(initial, t).value;
}

// Both distance and speed must be small, since a swinging spring also passes through its target at
// full speed.
bool KeyframeTrack::finished(double initial, double t) const {
    if (steps_.empty()) return true;
    if (t < duration()) return false;
    auto m = motion(initial, t);
    return std::abs(m.value - steps_.back().target) < 0.01 && std::abs(m.velocity) < 0.1;
}

namespace {
// One slot for the whole program, not one per thread, made on first use.
Transaction& transactionSlot() {
    static Transaction current;
    return current;
}
}  // namespace

const Transaction& currentTransaction() { return transactionSlot(); }

// Saving the old value makes calls nest: an inner transaction holds during its own callback and
// the outer one returns afterwards.
void withTransaction(const Transaction& transaction, const std::function<void()>& change) {
    auto saved = transactionSlot();
    transactionSlot() = transaction;
    change();
    transactionSlot() = saved;
}

void withAnimation(const Animation& animation, const std::function<void()>& change) {
    withTransaction(Transaction{animation, false}, change);
}

void withoutAnimation(const std::function<void()>& change) { withTransaction(Transaction{std::nullopt, true}, change); }

// The same pair of looks serves arriving and leaving; asymmetric() is the way to tell them apart.
Transition Transition::modifier(TransitionEffect active, TransitionEffect identity) {
    Transition t;
    t.insertion_.push_back({active, identity});
    t.removal_.push_back({active, identity});
    return t;
}

Transition Transition::opacity() { return modifier({.opacity = 0}); }
Transition Transition::move(Edge edge) { return modifier({.moveEdge = edge}); }
Transition Transition::offset(double x, double y) { return modifier({.offset = {x, y}}); }
Transition Transition::scale(double from, UnitPoint anchor) { return modifier({.scale = from, .scaleAnchor = anchor}); }
Transition Transition::blur(double radius) { return modifier({.blur = radius}); }

// Takes the arriving half of one transition and the leaving half of the other. A single animation
// covers both, the insertion's if it has one.
Transition Transition::asymmetric(Transition insertion, Transition removal) {
    Transition t;
    t.insertion_ = insertion.insertion_;
    t.removal_ = removal.removal_;
    t.animation_ = insertion.animation_ ? insertion.animation_ : removal.animation_;
    return t;
}

Transition Transition::combined(const Transition& other) const {
    Transition t = *this;
    t.insertion_.insert(t.insertion_.end(), other.insertion_.begin(), other.insertion_.end());
    t.removal_.insert(t.removal_.end(), other.removal_.begin(), other.removal_.end());
    if (!t.animation_) t.animation_ = other.animation_;
    return t;
}

Transition Transition::animation(Animation animation) const {
    Transition t = *this;
    t.animation_ = animation;
    return t;
}

// Opacities and scales multiply while offsets and blurs add. Opacity from 0 combined with scale
// from 0.5 gives, at activeness 0.5, opacity 0.5 and scale 0.75.
TransitionEffect Transition::effect(double a, bool insertion, Size size) const {
    TransitionEffect out;
    for (const auto& part : insertion ? insertion_ : removal_) {
        const auto& act = part.active;
        const auto& id = part.identity;
        out.opacity *= lerp(id.opacity, act.opacity, a);
        Point moved{};
        // The edge move is a full width or height of the view: 200 wide toward leading at
        // activeness 0.25 is an offset of -50.
        if (act.moveEdge) {
            switch (*act.moveEdge) {
                case Edge::top: moved = {0, -size.height}; break;
                case Edge::bottom: moved = {0, size.height}; break;
                case Edge::leading: moved = {-size.width, 0}; break;
                case Edge::trailing: moved = {size.width, 0}; break;
            }
        }
        out.offset.x += lerp(id.offset.x, act.offset.x + moved.x, a);
        out.offset.y += lerp(id.offset.y, act.offset.y + moved.y, a);
        double s = lerp(id.scale, act.scale, a);
        // A part that does not scale leaves the anchor alone; otherwise its default centre would
        // replace the anchor of an earlier scaling part.
        if (s != 1) {
            out.scale *= s;
            out.scaleAnchor = act.scaleAnchor;
        }
        out.blur += lerp(id.blur, act.blur, a);
    }
    return out;
}

}  // namespace tarnhollow::platform::views
