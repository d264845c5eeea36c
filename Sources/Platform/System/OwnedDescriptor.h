// A file descriptor closed when its owner goes: one open file read through
// several calls (a size check, then the bytes; a digest, then a stat) with
// nothing left open on any return. Neither copied nor moved.
#pragma once

#include <unistd.h>

namespace tarnhollow::platform::system {

class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd) : fd_(fd) {}
    ~OwnedDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace tarnhollow::platform::system
