/*
 * Links properties to the trackers that read them, through one registry shared by the whole
 * process. A Scope unsubscribes its tracker and makes it current, reportRead() then fills the
 * tracker's reads_, and the end of the Scope subscribes it to what was recorded. reportChange()
 * treats two groups differently: running trackers are only flagged, while subscribed ones have
 * their hook called at once. The registry takes no lock, so all calls belong on one thread.
 */
#include "Platform/Foundation/Observation.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace tarnhollow::platform::foundation {

namespace {

// Equality compares both members, so a collision here costs time, not correctness.
struct PropertyHash {
    std::size_t operator()(const ObservedProperty& p) const {
        return std::hash<const void*>{}(p.object) ^ (p.field * 0x9e3779b97f4a7c15ULL);
    }
};

// Matched by token rather than by address: tokens only count up, while a new tracker may be given
// the address of a destroyed one.
struct Subscriber {
    ObservationTracker* tracker;
    std::uint64_t token;
};

// Who watches what. Trackers are told in the order they subscribed.
struct Registry {
    std::unordered_map<ObservedProperty, std::vector<Subscriber>, PropertyHash> watchers;
    ObservationTracker* current = nullptr;
    // Every tracker whose work is running, innermost last (an untracked
    // stretch hides none of them).
    std::vector<ObservationTracker*> running;
    std::uint64_t nextToken = 1;
    // Tokens of live trackers, so a tracker destroyed while a change is being
    // told is skipped.
    std::unordered_map<std::uint64_t, ObservationTracker*> live;
};

// Built on first use, so a tracker constructed during static initialization finds it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

// A read and a change meet only if both pass the same object address and the same field text.
ObservedProperty observedProperty(const void* object, std::string_view field) {
    return {object, std::hash<std::string_view>{}(field)};
}

void reportRead(const void* object, std::string_view field) {
    auto* tracker = registry().current;
    if (tracker) tracker->record(observedProperty(object, field));
}

void reportChange(const void* object, std::string_view field) {
    auto& reg = registry();
    const auto property = observedProperty(object, field);
    // A running tracker is not subscribed: it learns of the change when its
    // work ends, if the work had read the old value.
    for (auto* tracker : reg.running) {
        if (std::ranges::find(tracker->reads_, property) != tracker->reads_.end()) tracker->changedWhileRunning_ = true;
    }
    auto found = reg.watchers.find(property);
    if (found == reg.watchers.end()) return;
    auto told = found->second;  // a hook may subscribe or unsubscribe
    for (const auto& subscriber : told) {
        auto live = reg.live.find(subscriber.token);
        if (live == reg.live.end()) continue;
        if (live->second->onChange_) live->second->onChange_();
    }
}

ObservationTracker::ObservationTracker(std::function<void()> onChange)
    : onChange_(std::move(onChange)), token_(registry().nextToken++) {
    registry().live.emplace(token_, this);
}

ObservationTracker::~ObservationTracker() {
    unsubscribe();
    registry().live.erase(token_);
    if (registry().current == this) registry().current = nullptr;
    std::erase(registry().running, this);
}

// unsubscribe() walks reads_ to find its entries, so the list may be cleared only afterwards.
void ObservationTracker::stop() {
    unsubscribe();
    reads_.clear();
}

bool ObservationTracker::reads(const void* object, std::string_view field) const {
    return std::ranges::find(reads_, observedProperty(object, field)) != reads_.end();
}

void ObservationTracker::record(ObservedProperty property) {
    // Keeping reads_ free of duplicates gives the tracker one subscription per property, so one
    // change calls its hook once.
    if (std::ranges::find(reads_, property) == reads_.end()) reads_.push_back(property);
}

void ObservationTracker::subscribe() {
    auto& reg = registry();
    for (const auto& property : reads_) reg.watchers[property].push_back({this, token_});
}

void ObservationTracker::unsubscribe() {
    auto& reg = registry();
    for (const auto& property : reads_) {
        auto found = reg.watchers.find(property);
        if (found == reg.watchers.end()) continue;
        std::erase_if(found->second, [&](const Subscriber& s) { return s.token == token_; });
        // Dropping empty lists keeps the map from growing with properties nobody watches any more.
        if (found->second.empty()) reg.watchers.erase(found);
    }
}

ObservationTracker::Scope::Scope(ObservationTracker& t) : tracker(t), outer(registry().current) {
    tracker.unsubscribe();
    tracker.reads_.clear();
    tracker.changedWhileRunning_ = false;
    registry().current = &tracker;
    registry().running.push_back(&tracker);
}

ObservationTracker::Scope::~Scope() {
    auto& reg = registry();
    reg.current = outer;
    // Searched from the back, so a tracker entered twice loses only its innermost entry. base()
    // points one past the element a reverse iterator names, hence the next().
    if (auto at = std::ranges::find(reg.running.rbegin(), reg.running.rend(), &tracker); at != reg.running.rend())
        reg.running.erase(std::next(at).base());
    // Subscribing comes before the hook: if the hook started a new track(), subscribing afterwards
    // would enter the new reads a second time.
    tracker.subscribe();
    if (tracker.changedWhileRunning_) {
        tracker.changedWhileRunning_ = false;
        if (tracker.onChange_) tracker.onChange_();
    }
}

namespace detail {
// Only `current` is cleared. `running` keeps its entries, so a change made in here still flags a
// tracker that had read the property.
UntrackedScope::UntrackedScope() : saved(registry().current) { registry().current = nullptr; }
UntrackedScope::~UntrackedScope() { registry().current = static_cast<ObservationTracker*>(saved); }
}  // namespace detail

}  // namespace tarnhollow::platform::foundation
