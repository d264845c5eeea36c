// The updater's errors: the update error shared with the core, whose codes
// are the only place the updater says why it failed.
#pragma once

#include "Platform/Foundation/UpdateError.h"

namespace tarnhollow::platform::updater {

using Error = foundation::UpdateError;

}  // namespace tarnhollow::platform::updater
