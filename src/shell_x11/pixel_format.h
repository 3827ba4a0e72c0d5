#pragma once

#include <array>
#include <cstdint>

#include "toolkit/raster_canvas.h"

// How a true-colour visual stores a pixel, and the conversion of the raster
// canvas's 0x00RRGGBB pixels into it, in this machine's byte order.
struct TPixelFormat {
  int BitsPerPixel = 32;  // 16, 24 or 32
  // Each channel's 8-bit value already shifted into place; fewer bits keep
  // the top ones, more repeat them (so white stays white on 30 bits).
  std::array<std::uint32_t, 256> Red{};
  std::array<std::uint32_t, 256> Green{};
  std::array<std::uint32_t, 256> Blue{};
  std::uint32_t Opaque = 0;  // the alpha bits of visuals that have them, all set
  // The canvas's own layout (32 bits, 8 a channel, no alpha): it can draw
  // straight into the image.
  bool SameAsCanvas = false;
};

TPixelFormat DescribePixels(unsigned long redMask, unsigned long greenMask, unsigned long blueMask, int depth,
                            int bitsPerPixel);

std::uint32_t MapPixel(const TPixelFormat& format, std::uint32_t rgb);

// Writes the canvas pixels of `rect` into an image of `format` whose rows are
// `bytesPerLine` apart.
void ConvertPixels(const TPixelFormat& format, const TPixelMemory& from, const TPixelRect& rect, char* to,
                   int bytesPerLine);
