// The base of the core's observable models (the reference-type models that
// live on the main thread and that views bind to).
//
// A model stores its watched fields through `set`, which is silent when the
// new value equals the stored one and tells every observer otherwise, and
// edits collections in place through `edit`, which always tells (an append
// is a change even when nobody compares). Observers receive the name of the
// field that changed. Counters that exist to be observed simply `set` a new
// number on every request.
//
// Reads and changes are also reported to the platform's observation
// (Platform/Foundation/Observation.h), so a view that read a field through
// `read` re-evaluates when, and only when, that field changes. A getter
// reports its read with `return read(field_, "field");`.
//
// Main thread only; no locking. An observer may add or remove observers
// (itself included) while it is being told: those changes take effect for
// the next change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Observation.h"

namespace tarnhollow::core {

class Observable;

// Keeps an observer registered while it lives; `cancel()` or destruction
// removes it. Safe to outlive the model.
class Observation {
public:
    Observation() = default;
    Observation(Observation&&) noexcept = default;
    Observation& operator=(Observation&& other) noexcept;
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;
    ~Observation();

    void cancel();

private:
    friend class Observable;
    struct Entry;
    explicit Observation(std::weak_ptr<Entry> entry) : entry_(std::move(entry)) {}
    std::weak_ptr<Entry> entry_;
};

class Observable {
public:
    using Observer = std::function<void(std::string_view field)>;

    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;
    virtual ~Observable() = default;

    // Registers an observer for every change of this model.
    [[nodiscard]] Observation observe(Observer observer);

    // Counts the changes told so far (for views that poll, and for tests).
    std::uint64_t changeCount() const { return changeCount_; }

protected:
    // Returns `field` after reporting that `name` was read.
    template <class T>
    const T& read(const T& field, std::string_view name) const {
        platform::foundation::reportRead(this, name);
        return field;
    }

    // Stores `value` into `field`; tells observers only when it differs.
    // Returns whether it changed.
    template <class T, class U>
    bool set(T& field, U&& value, std::string_view name) {
        if (field == value) return false;
        field = std::forward<U>(value);
        notify(name);
        return true;
    }

    // Edits a field in place (append, remove, sort …) and always tells.
    template <class T, class Edit>
    void edit(T& field, Edit&& change, std::string_view name) {
        std::forward<Edit>(change)(field);
        notify(name);
    }

    // Tells every observer that `name` changed.
    void notify(std::string_view name);

private:
    std::vector<std::shared_ptr<Observation::Entry>> observers_;
    std::uint64_t changeCount_ = 0;
};

}  // namespace tarnhollow::core
