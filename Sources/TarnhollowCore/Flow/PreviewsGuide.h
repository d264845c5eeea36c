#pragma once
// The small looping animation that shows how to allow Screen Recording for
// live window previews. For now this names its steps, which the guide's
// captions are written for; the timeline of the animation joins them here.

namespace tarnhollow::core::PreviewsGuide {

// The steps the guide walks through, in order: answer the system's request,
// switch the app on in the Screen Recording list, quit and reopen, done.
enum class Step : int { allow = 0, switchOn = 1, reopen = 2, done = 3 };

}  // namespace tarnhollow::core::PreviewsGuide
