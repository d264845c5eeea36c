#pragma once
// Reads the digests of executables on a thread of its own, so that the
// served desktop's loop never waits for a file however large: the loop hands
// over what ProcessIdentities asks to have read and learns of the results
// when eventFD() turns readable. Files are read one at a time, in the order
// given; what is still waiting when the reader goes is dropped. Its thread
// takes no signals.

#include <condition_variable>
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
        std::optional<std::string> sha256;  // none: the file could not be read whole
    };

    CodeReader();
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
    void run();

    int event_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<ProcessIdentities::CodeToRead> waiting_;
    std::vector<Result> done_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tarnhollow::desktopsim
