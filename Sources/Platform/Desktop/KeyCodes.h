// The desktop's virtual key numbers of the keys that do something other than
// type a character: the one table every layer reads them from (the views'
// input adapter, the flow's keys, the simulated keyboard). Characters keys
// are found through their characters (ScreenTypes.h: charactersForKey).
#pragma once

#include <array>
#include <cstdint>

namespace tarnhollow::platform::desktop::keyCode {

inline constexpr std::uint16_t returnKey = 36;
inline constexpr std::uint16_t tab = 48;
inline constexpr std::uint16_t space = 49;
inline constexpr std::uint16_t deleteBackward = 51;
inline constexpr std::uint16_t escape = 53;
inline constexpr std::uint16_t keypadEnter = 76;
inline constexpr std::uint16_t home = 115;
inline constexpr std::uint16_t pageUp = 116;
inline constexpr std::uint16_t deleteForward = 117;
inline constexpr std::uint16_t end = 119;
inline constexpr std::uint16_t pageDown = 121;
inline constexpr std::uint16_t leftArrow = 123;
inline constexpr std::uint16_t rightArrow = 124;
inline constexpr std::uint16_t downArrow = 125;
inline constexpr std::uint16_t upArrow = 126;
inline constexpr std::uint16_t help = 114;  // Insert on a PC keyboard
// F1 to F20, in order.
inline constexpr std::array<std::uint16_t, 20> functionKeys{122, 120, 99,  118, 96,  97, 98, 100, 101, 109,
                                                            103, 111, 105, 107, 113, 106, 64, 79,  80,  90};

}  // namespace tarnhollow::platform::desktop::keyCode
