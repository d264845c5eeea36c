// A visitor made of lambdas, one per alternative of a variant.
#pragma once

namespace tarnhollow::core {

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

}  // namespace tarnhollow::core
