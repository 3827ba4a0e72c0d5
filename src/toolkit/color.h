#pragma once

#include <cstdint>

// A colour as the program names it: either a plain RGB value (0x00BBGGRR)
// or a system colour (top byte 0xFF), which each surface resolves to the
// system's own value when it draws.
enum class TColor : std::uint32_t {};

constexpr TColor MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return TColor{static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
                static_cast<std::uint32_t>(blue) << 16};
}

constexpr bool IsSystemColor(TColor color) {
  return (static_cast<std::uint32_t>(color) & 0xFF000000u) == 0xFF000000u;
}

// The system-colour index carried in the low byte (15 is the button face).
constexpr int SystemColorIndex(TColor color) {
  return static_cast<int>(static_cast<std::uint32_t>(color) & 0xFFu);
}

inline constexpr TColor clRed = MakeColor(255, 0, 0);
inline constexpr TColor clBlack = MakeColor(0, 0, 0);
inline constexpr TColor clBtnFace = TColor{0xFF00000Fu};

// What clBtnFace is where the system has no button-face colour of its own.
inline constexpr TColor clBtnFaceFallback = MakeColor(240, 240, 240);
