#pragma once

#include <cstdint>
#include <span>
#include <vector>

// A small picture, 0xAARRGGBB a pixel (alpha 0: transparent), rows top down.
struct TBitmap {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
};

// Reads a picture kept as XPM text with one character a pixel and colours
// given as #RRGGBB or None. Throws std::invalid_argument on anything else.
TBitmap DecodeXpm(std::span<const char* const> lines);
