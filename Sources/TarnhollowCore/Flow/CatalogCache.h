#pragma once
// Keeps the most recent catalogue of what is open, for readers outside the
// start sheet (the schedule and the reservation editor), and reloads it on
// demand once it is older than a caller's limit.
//
// `keep` stores a catalogue read elsewhere; `refresh(maxAge)` starts one
// background reload unless the kept catalogue is fresh enough or a reload is
// already under way (at most one is ever in flight, and its result serves
// every request made meanwhile). Ages come from the clock given at
// construction (the scheduler's monotonic clock), so they never jump with the
// wall clock. Main thread only; the reload resumes on the main thread and
// does nothing once the cache is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Dispatch/Task.h"
#include "Platform/Foundation/Date.h"
#include "TarnhollowCore/Domain/Targets.h"
#include "TarnhollowCore/Observable.h"

namespace tarnhollow::core {

class CatalogCache final : public Observable {
public:
    using Date = platform::foundation::Date;
    // Reads a fresh catalogue; never fails.
    using Load = std::function<platform::dispatch::Task<Catalog>()>;
    using Now = std::function<Date()>;

    CatalogCache(Load load, Now now);
    ~CatalogCache() override;

    // The last catalogue kept; none before the first `keep`.
    const std::optional<Catalog>& current() const { return read(current_, "current"); }
    // How many catalogues have been kept; changes on every `keep`.
    std::int64_t version() const { return read(version_, "version"); }
    // Set with every keep, so it changes with the version.
    const std::optional<Date>& readAt() const { return read(readAt_, "version"); }
    bool refreshing() const { return refreshing_; }

    void keep(Catalog catalog);
    // Reloads in the background unless the kept catalogue is younger than
    // `maxAge` seconds or a reload already runs. Returns at once.
    void refresh(double maxAge);

private:
    struct Life {
        CatalogCache* cache;
    };
    static platform::dispatch::Task<void> reload(std::weak_ptr<Life> life);

    std::optional<Catalog> current_;
    std::int64_t version_ = 0;
    std::optional<Date> readAt_;
    bool refreshing_ = false;
    Load load_;
    Now now_;
    std::shared_ptr<Life> life_;
};

}  // namespace tarnhollow::core
