/*
 * Turns canvas colours into the pixel values of one X visual. DescribePixels derives a 256-entry
 * table per channel from the visual's masks, so MapPixel needs only three lookups and some ORs;
 * ConvertPixels runs it over a rectangle and stores each result in 2, 3 or 4 bytes.
 */
#include "shell_x11/pixel_format.h"

#include <bit>
#include <cstring>

namespace {

std::array<std::uint32_t, 256> Channel(unsigned long mask) {
  std::array<std::uint32_t, 256> values{};
  const auto bits = static_cast<unsigned>(std::popcount(mask));
  const auto shift = static_cast<unsigned>(std::countr_zero(mask));
  // A zero mask would give a shift as wide as the mask's type, and more than 16 bits would make 16
  // - bits wrap; either leaves the channel all zero.
  if (mask == 0 || bits > 16) return values;
  for (unsigned c = 0; c < 256; ++c) {
    // The 8 bits repeated as often as it takes, cut to the channel's width.
    const std::uint32_t repeated = c << 8 | c;
    // Mask 0xF800 (5 bits, shift 11) maps 255 to 31 << 11 = 0xF800; a 10-bit channel maps it to
    // 0xFFFF >> 6 = 1023, its full value.
    values[c] = (bits <= 8 ? c >> (8 - bits) : repeated >> (16 - bits)) << shift;
  }
  return values;
}

}  // namespace

TPixelFormat DescribePixels(unsigned long redMask, unsigned long greenMask, unsigned long blueMask, int depth,
                            int bitsPerPixel) {
  TPixelFormat format;
  format.BitsPerPixel = bitsPerPixel;
  format.Red = Channel(redMask);
  format.Green = Channel(greenMask);
  format.Blue = Channel(blueMask);
  // Depth 32 with three 8-bit masks leaves 0xFF000000 as Opaque; depth 24 leaves 0.
  const std::uint64_t used = depth >= 32 ? 0xFFFFFFFFu : (std::uint64_t{1} << depth) - 1;
  format.Opaque = static_cast<std::uint32_t>(used & ~(redMask | greenMask | blueMask));
  format.SameAsCanvas = bitsPerPixel == 32 && redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF &&
                        format.Opaque == 0;
  return format;
}

std::uint32_t MapPixel(const TPixelFormat& format, std::uint32_t rgb) {
  return format.Red[rgb >> 16 & 0xFF] | format.Green[rgb >> 8 & 0xFF] | format.Blue[rgb & 0xFF] | format.Opaque;
}

void ConvertPixels(const TPixelFormat& format, const TPixelMemory& from, const TPixelRect& rect, char* to,
                   int bytesPerLine) {
  const int bytes = format.BitsPerPixel / 8;
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const std::uint32_t* source = from.Pixels + static_cast<std::ptrdiff_t>(y) * from.Pitch;
    // `to` is the image's origin, not the rectangle's: the same x and y address both buffers.
    char* target = to + static_cast<std::ptrdiff_t>(y) * bytesPerLine + static_cast<std::ptrdiff_t>(rect.Left) * bytes;
    for (int x = rect.Left; x < rect.Right; ++x, target += bytes) {
      const std::uint32_t pixel = MapPixel(format, source[x]);
      if (bytes == 2) {
        const auto narrow = static_cast<std::uint16_t>(pixel);
        std::memcpy(target, &narrow, 2);
      } else if (bytes == 4) {
        std::memcpy(target, &pixel, 4);
      } else {  // 24 bits packed, lowest byte first as this machine stores it
        const auto all = std::bit_cast<std::array<char, 4>>(pixel);
        std::memcpy(target, std::endian::native == std::endian::little ? all.data() : all.data() + 1, 3);
      }
    }
  }
}
