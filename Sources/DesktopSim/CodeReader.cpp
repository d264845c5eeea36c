/*
 * Two threads take files from one queue, compute their digests and hand the results back through a
 * list and an eventfd counter. The loop calls read(), which queues a file or answers at once that
 * it stays unread, and later results(), which empties the counter and the list. The queue, the
 * list, the stop flag and the note of whose file each thread reads are touched under one mutex,
 * while digests are computed outside it.
 */
#include "DesktopSim/CodeReader.h"

#include <algorithm>
#include <cstdint>

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <fmt/format.h>

#include "DesktopSim/DesktopLog.h"

namespace tarnhollow::desktopsim {

CodeReader::CodeReader(Bounds bounds) : bounds_(bounds), event_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // The threads take no signals: the desktop waits for its stop signals on
    // its loop (a signalfd), which only works while no thread can take them.
    sigset_t all, before;
    // A new thread inherits the mask of the thread that starts it, so everything is blocked just
    // around the two starts.
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    threads_[0] = std::thread([this] { run(Lane::any); });
    threads_[1] = std::thread([this] { run(Lane::small); });
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

CodeReader::~CodeReader() {
    {
        // Set under the mutex, so that no thread can test the flag, miss the wake-up and then
        // sleep for good.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    // A digest already under way is finished first. The descriptor closes after the joins because
    // finish() still writes to it.
    for (auto& thread : threads_) thread.join();
    if (event_ >= 0) ::close(event_);
}

std::size_t CodeReader::heldBy(platform::desktop::Pid pid) const {
    const auto waiting = std::ranges::count(waiting_, pid, &ProcessIdentities::CodeToRead::pid);
    const auto reading = std::ranges::count(readingFor_, std::optional(pid));
    return std::size_t(waiting + reading);
}

void CodeReader::read(ProcessIdentities::CodeToRead code) {
    std::optional<Result> unread;
    std::string refusal;
    {
        std::lock_guard lock(mutex_);
        auto same = std::ranges::find_if(waiting_, [&](const ProcessIdentities::CodeToRead& other) {
            return other.pid == code.pid && other.path == code.path;
        });
        // 0 to 2, one for each thread that is busy.
        const std::size_t reading = std::size_t(std::ranges::count_if(readingFor_, [](auto& pid) { return bool(pid); }));
        if (same != waiting_.end()) {
            // Its place in the queue, the newer file; the older one's
            // descriptor closes here.
            unread = Result{.file = same->file};
            *same = std::move(code);
        } else if (heldBy(code.pid) >= bounds_.perProcess) {
            unread = Result{.file = code.file};
            refusal = fmt::format("process {} has {} files waiting or being read", code.pid, bounds_.perProcess);
        } else if (waiting_.size() + reading >= bounds_.inAll) {
            // With a bound of 32, 30 files waiting and 2 being read refuse the next one.
            unread = Result{.file = code.file};
            refusal = fmt::format("{} files are waiting or being read", bounds_.inAll);
        } else {
            waiting_.push_back(std::move(code));
        }
    }
    if (!refusal.empty()) {
        desktopLogOnce(fmt::format("the code of {} was not read, so no seal vouches for it: {}", code.path.string(),
                                   refusal));
        code.code.reset();
    }
    if (unread) finish(std::move(*unread));
    // Both threads are woken: waking one alone could pick the small lane for a large file and
    // leave the other asleep.
    wake_.notify_all();
}

std::vector<CodeReader::Result> CodeReader::results() {
    std::uint64_t count = 0;
    // Emptied before the list is taken. The other way round, a result added in between would lose
    // its signal and lie unnoticed; this way the worst is one wake-up with an empty list.
    if (event_ >= 0) (void)::read(event_, &count, sizeof count);
    std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
}

void CodeReader::finish(Result result) {
    {
        // The result is in the list before the event is raised, so a woken loop finds it.
        std::lock_guard lock(mutex_);
        done_.push_back(std::move(result));
    }
    const std::uint64_t one = 1;
    if (event_ >= 0) (void)::write(event_, &one, sizeof one);
}

void CodeReader::run(Lane lane) {
    const std::size_t self = lane == Lane::any ? 0 : 1;
    // The file this thread reads next: the oldest, or the smallest small one.
    auto next = [&] {
        if (lane == Lane::any) return waiting_.begin();
        auto best = waiting_.end();
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            // Too large for this lane, so it is left to the other thread; if only such files wait,
            // this lane goes on sleeping.
            if (std::uintmax_t(std::max<off_t>(it->file.size, 0)) > bounds_.smallFile) continue;
            if (best == waiting_.end() || it->file.size < best->file.size) best = it;
        }
        return best;
    };
    for (;;) {
        ProcessIdentities::CodeToRead code;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || next() != waiting_.end(); });
            if (stopping_) return;
            auto chosen = next();
            code = std::move(*chosen);
            waiting_.erase(chosen);
            // Noted under the same lock that takes the file off the queue, so the process's count
            // never dips in between.
            readingFor_[self] = code.pid;
        }
        Result result{.file = code.file, .sha256 = ProcessIdentities::digestOf(code)};
        code.code.reset();  // the file is closed before the loop hears of it
        {
            std::lock_guard lock(mutex_);
            // Cleared before the result is announced, so that a request made in answer to it is
            // not refused on account of this file.
            readingFor_[self].reset();
        }
        finish(std::move(result));
    }
}

}  // namespace tarnhollow::desktopsim
