// The environment value that makes a view tree a still picture: every glass
// in it a still frame, icons rendered synchronously, decorative animations
// standing still. Previews and pictures of the interface set it.
#pragma once

namespace tarnhollow::ui {

struct FreezeGlassKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};

}  // namespace tarnhollow::ui
