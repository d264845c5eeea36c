// Observation of model properties, the ground the view layer stands on.
//
// A model reports each read of a watched property with `reportRead(object,
// field)` and each change with `reportChange(object, field)`. Code that wants
// to know what it depends on runs inside an `ObservationTracker`: the tracker
// records the properties read while its work runs, and from then on calls its
// `onChange` hook when, and only when, one of those properties changes. The
// hook runs inside the mutation, so it should only take note (mark something
// dirty, post work); the view layer re-evaluates on the next turn of the main
// loop.
//
// Trackers nest: reads go to the innermost tracker that is running. A change
// made while a tracker's work still runs (by the work itself or by anything
// it calls, a nested tracker's work included) to a property that work had
// already read is told once the work ends: the work saw the old value, and
// the tracker is not subscribed while it records. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnhollow::platform::foundation {

// One watched property: the object that owns it and a hash of its name.
struct ObservedProperty {
    const void* object = nullptr;
    std::size_t field = 0;
    friend bool operator==(const ObservedProperty&, const ObservedProperty&) = default;
};

ObservedProperty observedProperty(const void* object, std::string_view field);

// Called by models.
void reportRead(const void* object, std::string_view field);
void reportChange(const void* object, std::string_view field);

class ObservationTracker {
public:
    explicit ObservationTracker(std::function<void()> onChange);
    ~ObservationTracker();
    ObservationTracker(const ObservationTracker&) = delete;
    ObservationTracker& operator=(const ObservationTracker&) = delete;

    // Runs `work`, recording what it reads; the record replaces the previous one.
    template <class Work>
    decltype(auto) track(Work&& work) {
        Scope scope(*this);
        return std::forward<Work>(work)();
    }

    // Forgets every recorded read; no change is reported until the next track.
    void stop();
    bool reads(const void* object, std::string_view field) const;
    std::size_t readCount() const { return reads_.size(); }

private:
    friend void reportRead(const void*, std::string_view);
    friend void reportChange(const void*, std::string_view);
    struct Scope {
        explicit Scope(ObservationTracker& tracker);
        ~Scope();
        ObservationTracker& tracker;
        ObservationTracker* outer;
    };
    void record(ObservedProperty property);
    void subscribe();
    void unsubscribe();

    std::function<void()> onChange_;
    std::vector<ObservedProperty> reads_;
    std::uint64_t token_;
    bool changedWhileRunning_ = false;
};

// Runs `work` with no tracker recording its reads (reads made for a side
// effect, not for what is shown).
template <class Work>
decltype(auto) withoutTracking(Work&& work);

namespace detail {
struct UntrackedScope {
    UntrackedScope();
    ~UntrackedScope();
    void* saved;
};
}  // namespace detail

template <class Work>
decltype(auto) withoutTracking(Work&& work) {
    detail::UntrackedScope scope;
    return std::forward<Work>(work)();
}

// A single observable value: get() reports a read, set() reports a change
// when the new value differs. Used for view state and small models.
template <class T>
class ObservedValue {
public:
    ObservedValue() = default;
    explicit ObservedValue(T value) : value_(std::move(value)) {}
    ObservedValue(const ObservedValue&) = delete;
    ObservedValue& operator=(const ObservedValue&) = delete;

    const T& get() const {
        reportRead(this, "value");
        return value_;
    }
    const T& peek() const { return value_; }
    bool set(T value) {
        if constexpr (requires { value == value_; }) {
            // The kept value first: with a string just moved into `value`
            // (a binding's setter), g++ 12 at -O2 takes the other order's
            // first operand for one that may be uninitialized.
            if (value_ == value) return false;
        }
        value_ = std::move(value);
        reportChange(this, "value");
        return true;
    }

private:
    T value_{};
};

}  // namespace tarnhollow::platform::foundation
