/*
 * Lowers the soft descriptor limit just above the lowest free number, then opens /dev/null until
 * that fails; destruction closes those and restores the limit.
 */
#include "Support/DescriptorsUsedUp.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tarnhollow::testing {

namespace {

int openSpareDescriptor() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

}  // namespace

DescriptorsUsedUp::DescriptorsUsedUp() {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    const int lowestFree = openSpareDescriptor();
    if (lowestFree < 0) return;
    ::close(lowestFree);
    rlimit lowered = saved_;
    // With 10 the lowest free number, the limit becomes 26 and numbers 10 to 25 are left to take.
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree) + 16;
    if (lowered.rlim_cur > saved_.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
    for (int fd = openSpareDescriptor(); fd >= 0; fd = openSpareDescriptor()) held_.push_back(fd);
    // errno still belongs to the open that ended the loop.
    exhausted_ = errno == EMFILE;
}

DescriptorsUsedUp::~DescriptorsUsedUp() {
    for (int fd : held_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
}

void DescriptorsUsedUp::freeOne() {
    if (held_.empty()) return;
    ::close(held_.back());
    held_.pop_back();
    exhausted_ = false;
}

}  // namespace tarnhollow::testing
