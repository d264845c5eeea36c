#pragma once
// Accessibility error numbers as the platform gives them: the desktop answers
// accessibility requests with them and readers compare against them.
namespace tarnhollow::platform::desktop::axError {
inline constexpr int success = 0;
inline constexpr int failure = -25200;
inline constexpr int illegalArgument = -25201;
inline constexpr int invalidElement = -25202;
inline constexpr int cannotComplete = -25204;
inline constexpr int attributeUnsupported = -25205;
inline constexpr int actionUnsupported = -25206;
inline constexpr int apiDisabled = -25211;
inline constexpr int noValue = -25212;
}  // namespace tarnhollow::platform::desktop::axError
