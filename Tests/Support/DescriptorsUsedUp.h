#pragma once
// Runs this process out of descriptors for one test: lowers the soft limit on
// open descriptors to a little above the numbers in use and takes every
// number left below it, so the next call that makes a descriptor fails with
// EMFILE. The descriptors and the limit are given back when the object goes
// away, so the tests after it run as before. Make what the test needs
// (listeners, clients) first.

#include <sys/resource.h>

#include <vector>

namespace tarnhollow::testing {

class DescriptorsUsedUp {
public:
    DescriptorsUsedUp();
    ~DescriptorsUsedUp();
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

    // Every number below the lowered limit is taken.
    bool exhausted() const { return exhausted_; }
    // Lets one descriptor go, so that exactly one more can be made.
    void freeOne();

private:
    rlimit saved_{};
    std::vector<int> held_;
    bool exhausted_ = false;
};

}  // namespace tarnhollow::testing
