#pragma once
// Whether a running process's code is signed by Apple itself (not merely by a
// developer through Apple's programme). Slow enough that callers cache the
// verdict per process; keeps no state and may be called from any thread.
// The fact comes from the desktop's code-signature service; a process it does
// not know is not Apple-signed.

#include <cstdint>

#include "Platform/Desktop/Desktop.h"

namespace tarnhollow::engine {

struct AppleSignature {
    // Through the process-wide desktop.
    static bool isApple(std::int32_t pid);
    static bool isApple(std::int32_t pid, platform::desktop::CodeSignature& signatures);
};

}  // namespace tarnhollow::engine
