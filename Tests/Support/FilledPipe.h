#pragma once
// A named pipe that already holds some bytes, with this test keeping both of
// its ends open: code that opens it is never kept waiting for a writer, and a
// short read returns at once. Whether the code read from it shows in what is
// left: `untouched()` is true while every byte is still there. Code meant to
// refuse a pipe before reading leaves it untouched; code that opens a name
// and reads from it whatever it is drains it (and would wait on a pipe
// already drained, so each call under test gets a pipe of its own).

#include <filesystem>
#include <string>

namespace tarnhollow::testing {

class FilledPipe {
public:
    // Makes the pipe at `file` and puts `bytes` in it (fewer than a pipe
    // holds, so the write never waits).
    FilledPipe(const std::filesystem::path& file, std::string bytes);
    ~FilledPipe();
    FilledPipe(const FilledPipe&) = delete;
    FilledPipe& operator=(const FilledPipe&) = delete;

    bool made() const { return fd_ >= 0; }
    // Whether all the bytes are still in the pipe (it is emptied by asking).
    bool untouched();

private:
    std::string bytes_;
    int fd_ = -1;
};

}  // namespace tarnhollow::testing
