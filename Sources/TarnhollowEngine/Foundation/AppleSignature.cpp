/*
 * Asks a code-signature service about a process; ids of zero or below and a null desktop give
 * false without asking.
 */
#include "TarnhollowEngine/Foundation/AppleSignature.h"

namespace tarnhollow::engine {

bool AppleSignature::isApple(std::int32_t pid, platform::desktop::CodeSignature& signatures) {
    if (pid <= 0) return false;
    return signatures.isAppleSigned(pid);
}

bool AppleSignature::isApple(std::int32_t pid) {
    auto desktop = platform::desktop::sharedDesktop();
    return desktop && isApple(pid, *desktop);
}

}  // namespace tarnhollow::engine
