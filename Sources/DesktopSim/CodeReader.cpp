#include "DesktopSim/CodeReader.h"

#include <cstdint>

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tarnhollow::desktopsim {

CodeReader::CodeReader() : event_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    // The thread takes no signals: the desktop waits for its stop signals on
    // its loop (a signalfd), which only works while no thread can take them.
    sigset_t all, before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    thread_ = std::thread([this] { run(); });
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

CodeReader::~CodeReader() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_one();
    thread_.join();
    if (event_ >= 0) ::close(event_);
}

void CodeReader::read(ProcessIdentities::CodeToRead code) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(code));
    }
    wake_.notify_one();
}

std::vector<CodeReader::Result> CodeReader::results() {
    std::uint64_t count = 0;
    if (event_ >= 0) (void)::read(event_, &count, sizeof count);
    std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
}

void CodeReader::run() {
    for (;;) {
        ProcessIdentities::CodeToRead code;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            code = std::move(waiting_.front());
            waiting_.pop_front();
        }
        Result result{.file = code.file, .sha256 = ProcessIdentities::digestOf(code)};
        code.code.reset();  // the file is closed before the loop hears of it
        {
            std::lock_guard lock(mutex_);
            done_.push_back(std::move(result));
        }
        const std::uint64_t one = 1;
        if (event_ >= 0) (void)::write(event_, &one, sizeof one);
    }
}

}  // namespace tarnhollow::desktopsim
