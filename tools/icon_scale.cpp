/*
 * Resamples a picture to a square by walking the new pixels row by row and, for each, summing the
 * design pixels it overlaps. Alpha is averaged over the area and colour over the summed alpha, so
 * both sums must be complete before a pixel is packed. All positions are scaled to whole numbers,
 * which leaves rounding to the final division.
 */
#include "tools/icon_scale.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

TBitmap ScaleIcon(const TBitmap& design, int size) {
  if (design.Width < 1 || design.Height < 1 || size < 1 || size > 1024) throw std::invalid_argument("icon size");
  TBitmap scaled{size, size, {}};
  scaled.Pixels.reserve(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  // In units of 1 / (size * design's extent): design pixel x spans
  // [x * size, (x + 1) * size), new pixel t spans [t * W, (t + 1) * W).
  const auto overlap = [](std::int64_t from, std::int64_t to, std::int64_t start, std::int64_t end) {
    return std::max<std::int64_t>(0, std::min(to, end) - std::max(from, start));
  };
  const std::int64_t w = design.Width, h = design.Height;
  for (std::int64_t ty = 0; ty < size; ++ty) {
    for (std::int64_t tx = 0; tx < size; ++tx) {
      std::uint64_t area = 0, alpha = 0, red = 0, green = 0, blue = 0;
      // Starts at the first design row that reaches into the new pixel. From 32 to 48, ty = 1
      // spans [32, 64): rows 0 and 1 span [0, 48) and [48, 96), so each overlaps by 16.
      for (std::int64_t y = ty * h / size; y < h && y * size < (ty + 1) * h; ++y) {
        const std::int64_t dy = overlap(y * size, (y + 1) * size, ty * h, (ty + 1) * h);
        for (std::int64_t x = tx * w / size; x < w && x * size < (tx + 1) * w; ++x) {
          const auto weight = static_cast<std::uint64_t>(dy * overlap(x * size, (x + 1) * size, tx * w, (tx + 1) * w));
          const std::uint32_t p = design.Pixels[static_cast<std::size_t>(y * w + x)];
          const std::uint64_t a = p >> 24;
          area += weight;
          alpha += weight * a;
          red += weight * a * (p >> 16 & 0xFF);
          green += weight * a * (p >> 8 & 0xFF);
          blue += weight * a * (p & 0xFF);
        }
      }
      // Rounded to the nearest; a pixel nothing opaque covers is 0.
      const auto mean = [](std::uint64_t sum, std::uint64_t of) { return of == 0 ? 0 : (2 * sum + of) / (2 * of); };
      const std::uint64_t a = mean(alpha, area);
      // Alpha that rounds to 0 clears the colour too. The means cannot exceed 255, so no channel
      // runs into its neighbour.
      scaled.Pixels.push_back(a == 0 ? 0u
                                     : static_cast<std::uint32_t>(a << 24 | mean(red, alpha) << 16 |
                                                                  mean(green, alpha) << 8 | mean(blue, alpha)));
    }
  }
  return scaled;
}
