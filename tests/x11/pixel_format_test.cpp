// Pixels of the true-colour visuals X servers offer, from the canvas's
// 0x00RRGGBB: each visual's layout, the rounding of fewer and more bits, and
// the alpha of 32-bit visuals set opaque.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "shell_x11/pixel_format.h"

namespace {

struct Visual {
  const char* name;
  unsigned long red, green, blue;
  int depth, bitsPerPixel;
  std::uint32_t face, red255, white;  // 240 240 240, pure red, white
  bool sameAsCanvas;
};

// googletest finds this by argument-dependent lookup, so it must stay in Visual's namespace; a
// failure then shows the name instead of the struct's raw bytes.
void PrintTo(const Visual& visual, std::ostream* out) { *out << visual.name; }

class PixelFormat : public testing::TestWithParam<Visual> {};

TEST_P(PixelFormat, MapsTheProgramsColours) {
  const Visual& v = GetParam();
  const TPixelFormat format = DescribePixels(v.red, v.green, v.blue, v.depth, v.bitsPerPixel);
  EXPECT_EQ(MapPixel(format, 0xF0F0F0), v.face);
  EXPECT_EQ(MapPixel(format, 0xFF0000), v.red255);
  EXPECT_EQ(MapPixel(format, 0xFFFFFF), v.white);
  // Compared under the masks only, since black on argb32 still carries alpha bits outside them.
  EXPECT_EQ(MapPixel(format, 0x000000) & (v.red | v.green | v.blue), 0u);
  EXPECT_EQ(format.SameAsCanvas, v.sameAsCanvas);
}

// Fewer bits keep the top ones: 240 becomes 240 >> 3 = 30 in 5 bits and 240 >> 2 = 60 in 6, so
// rgb565 gives 30 << 11 | 60 << 5 | 30 = 0xF79E. Ten bits stretch the range: 255 becomes 1023 and
// 240 becomes 963 (0x3C3). argb32 has xrgb24's masks but not the canvas's layout, because its top
// byte must be 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Visuals, PixelFormat,
    testing::Values(Visual{"xrgb24", 0xFF0000, 0xFF00, 0xFF, 24, 32, 0xF0F0F0, 0xFF0000, 0xFFFFFF, true},
                    Visual{"argb32", 0xFF0000, 0xFF00, 0xFF, 32, 32, 0xFFF0F0F0, 0xFFFF0000, 0xFFFFFFFF, false},
                    Visual{"rgb565", 0xF800, 0x7E0, 0x1F, 16, 16, 0xF79E, 0xF800, 0xFFFF, false},
                    Visual{"rgb555", 0x7C00, 0x3E0, 0x1F, 15, 16, 0x7BDE, 0x7C00, 0x7FFF, false},
                    Visual{"rgb101010", 0x3FF00000, 0xFFC00, 0x3FF, 30, 32, 0x3C3F0FC3, 0x3FF00000, 0x3FFFFFFF,
                           false},
                    Visual{"bgr24", 0xFF, 0xFF00, 0xFF0000, 24, 32, 0xF0F0F0, 0x0000FF, 0xFFFFFF, false}),
    [](const testing::TestParamInfo<Visual>& info) { return info.param.name; });

TEST(PixelFormat, ConvertsOnlyTheRectangle) {
  const TPixelFormat format = DescribePixels(0xF800, 0x7E0, 0x1F, 16, 16);
  std::array<std::uint32_t, std::size_t{4} * 3> canvas{};
  canvas.fill(0xFF0000);
  std::array<std::uint16_t, std::size_t{4} * 3> image{};
  image.fill(0x1234);
  // Right and bottom are exclusive: {1, 1, 3, 2} is columns 1 and 2 of row 1. The final 8 is the
  // bytes in an image row, 4 pixels of 2 bytes.
  ConvertPixels(format, {canvas.data(), 4, 3, 4}, {1, 1, 3, 2}, reinterpret_cast<char*>(image.data()), 8);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool inside = y == 1 && (x == 1 || x == 2);
      EXPECT_EQ(image[static_cast<std::size_t>(y * 4 + x)], inside ? 0xF800 : 0x1234) << x << "," << y;
    }
  }
}

// 24 bits a pixel packed in 3 bytes, as a server with such a pixmap format
// stores them: in this machine's byte order, rows padded.
TEST(PixelFormat, PacksTwentyFourBitsInThreeBytes) {
  const TPixelFormat format = DescribePixels(0xFF0000, 0xFF00, 0xFF, 24, 24);
  // The masks are the canvas's own, but a pixel takes 3 bytes instead of 4, so a plain copy would
  // not do.
  EXPECT_FALSE(format.SameAsCanvas);
  std::array<std::uint32_t, 4> canvas{0x112233, 0xF0F0F0, 0xFF0000, 0x000000};
  std::array<unsigned char, 16> image{};
  image.fill(0xAA);
  // Two pixels fill 6 bytes of each 8-byte row; the other 2 must keep 0xAA.
  ConvertPixels(format, {canvas.data(), 2, 2, 2}, {0, 0, 2, 2}, reinterpret_cast<char*>(image.data()), 8);
  const bool little = std::endian::native == std::endian::little;
  // The first and third bytes in memory of 0x112233 (r, b) and of 0xFF0000 (red, blue):
  // little-endian stores them as 33 22 11 and 00 00 FF.
  const unsigned char r = little ? 0x33 : 0x11, b = little ? 0x11 : 0x33, red = little ? 0x00 : 0xFF,
                      blue = little ? 0xFF : 0x00;
  const std::array<unsigned char, 16> expected{r,   0x22, b, 0xF0, 0xF0, 0xF0, 0xAA, 0xAA,
                                               red, 0x00, blue, 0x00, 0x00, 0x00, 0xAA, 0xAA};
  EXPECT_EQ(image, expected);
}

}  // namespace
