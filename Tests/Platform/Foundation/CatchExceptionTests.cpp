/*
 * Runs callables through catchException and checks which failures come back as text and which keep
 * propagating.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/CatchException.h"

namespace tarnhollow::platform::foundation {
namespace {

// Declared in an unnamed namespace, so the expected text shows that the full qualified name of the
// dynamic type is reported, not that of its base.
struct WindowGone : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(CatchException, NormalReturnGivesNothingAndRunsOnce) {
    int calls = 0;
    EXPECT_EQ(catchException([&] { ++calls; }), std::nullopt);
    EXPECT_EQ(calls, 1);
}

TEST(CatchException, ThrownExceptionBecomesNameColonReason) {
    EXPECT_EQ(catchException([] { throw WindowGone("the window closed"); }),
              "tarnhollow::platform::foundation::(anonymous namespace)::WindowGone: the window closed");
    EXPECT_EQ(catchException([] { throw std::out_of_range("index 3"); }), "std::out_of_range: index 3");
}

TEST(CatchException, OtherThrownValuesTravelOn) {
    // An int does not derive from std::exception, so it has no what() to report.
    EXPECT_THROW(catchException([] { throw 42; }), int);
}

}  // namespace
}  // namespace tarnhollow::platform::foundation
