/*
 * Creates a FIFO, fills it through one descriptor open for both reading and writing, and later
 * drains it to compare what is left with what was written.
 */
#include "Support/FilledPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnhollow::testing {

FilledPipe::FilledPipe(const std::filesystem::path& file, std::string bytes) : bytes_(std::move(bytes)) {
    if (::mkfifo(file.c_str(), 0600) != 0) return;
    // Read and write at once: Linux lets one descriptor hold both ends.
    fd_ = ::open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    // Non-blocking, so bytes beyond the pipe's room give a short write or an error, and made()
    // stays false.
    if (::write(fd_, bytes_.data(), bytes_.size()) != ssize_t(bytes_.size())) {
        ::close(fd_);
        fd_ = -1;
    }
}

FilledPipe::~FilledPipe() {
    if (fd_ >= 0) ::close(fd_);
}

bool FilledPipe::untouched() {
    if (fd_ < 0) return false;
    std::string left;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) left.append(buffer, std::size_t(got));
    return left == bytes_;
}

}  // namespace tarnhollow::testing
