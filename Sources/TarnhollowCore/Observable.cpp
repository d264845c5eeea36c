/*
 * Keeps a model's observers and calls them on the main thread. The model owns the entries and an
 * Observation only points to one weakly, so a handle that outlives its model finds nothing to
 * cancel. Cancelling marks the entry; the next notify() removes it from the list.
 */
#include "TarnhollowCore/Observable.h"
#include "Platform/Dispatch/MainThread.h"

#include <algorithm>

namespace tarnhollow::core {

struct Observation::Entry {
    Observable::Observer observer;
    bool active = true;
};

Observation& Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        cancel();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

Observation::~Observation() { cancel(); }

void Observation::cancel() {
    if (auto entry = entry_.lock()) {
        entry->active = false;
        entry->observer = nullptr;
    }
    entry_.reset();
}

Observation Observable::observe(Observer observer) {
    platform::dispatch::requireMainThread();
    auto entry = std::make_shared<Observation::Entry>();
    entry->observer = std::move(observer);
    observers_.push_back(entry);
    return Observation(entry);
}

void Observable::notify(std::string_view name) {
    platform::dispatch::requireMainThread();
    ++changeCount_;
    platform::foundation::reportChange(this, name);
    std::erase_if(observers_, [](const auto& entry) { return !entry->active; });
    // Work on a copy: an observer may register or cancel observers.
    auto snapshot = observers_;
    for (const auto& entry : snapshot) {
        // An observer cancelled earlier in this round is skipped at once, though the snapshot
        // still holds it; one added meanwhile waits for the next change.
        if (!entry->active) continue;
        auto observer = entry->observer;  // keep the callable alive while it runs
        observer(name);
    }
}

}  // namespace tarnhollow::core
