#pragma once
// Reads the digests of executables on threads of its own, so that the
// served desktop's loop never waits for a file however large: the loop hands
// over what ProcessIdentities asks to have read and learns of the results
// when eventFD() turns readable. What is still waiting when the reader goes
// is dropped. Its threads take no signals.
//
// No process can hold the reader: each may have only so many files waiting
// or being read (`Bounds::perProcess`), and all together only so many
// (`Bounds::inAll`), each an open descriptor; a file asked for beyond either
// bound comes back at once unread (no seal vouches for it). A process's newer
// request for the same path takes the place of its older one, which comes
// back unread: a file touched again is a new file to the desktop, and the
// older one no longer what the name holds. Two threads read: one takes the
// oldest file waiting, whatever its size; the other only small files
// (`Bounds::smallFile` and less), the smallest first, so that a small
// program never waits behind a large one.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DesktopSim/ProcessIdentity.h"

namespace tarnhollow::desktopsim {

class CodeReader {
public:
    struct Result {
        ProcessIdentities::FileKey file;
        std::optional<std::string> sha256;  // none: the file could not be read whole, or was not read
    };
    struct Bounds {
        std::size_t perProcess = 2;
        std::size_t inAll = 32;
        std::uintmax_t smallFile = std::uintmax_t{512} << 20;
    };

    CodeReader() : CodeReader(Bounds{}) {}
    explicit CodeReader(Bounds bounds);
    ~CodeReader();
    CodeReader(const CodeReader&) = delete;
    CodeReader& operator=(const CodeReader&) = delete;

    // From the loop's thread.
    void read(ProcessIdentities::CodeToRead code);
    // Readable (level-triggered) while results wait; -1 when none could be made.
    int eventFD() const { return event_; }
    // The results since the last call, oldest first.
    std::vector<Result> results();

private:
    enum class Lane { any, small };
    void run(Lane lane);
    // With the mutex held.
    std::size_t heldBy(platform::desktop::Pid pid) const;
    void finish(Result result);

    Bounds bounds_;
    int event_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ProcessIdentities::CodeToRead> waiting_;  // oldest first
    // The process whose file each thread reads, when it reads one.
    std::optional<platform::desktop::Pid> readingFor_[2];
    std::vector<Result> done_;
    bool stopping_ = false;
    std::thread threads_[2];
};

}  // namespace tarnhollow::desktopsim
