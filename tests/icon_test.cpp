// The icon at other sizes, from its one design: by area, with colours
// weighted by alpha; and the PNG it is written in read back as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/icon_scale.h"
#include "tools/png.h"

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kNone = 0;

TEST(ScaleIcon, AtItsOwnSizeIsTheDesign) {
  const TBitmap design{2, 2, {kRed, kNone, kBlue, 0x80123456u}};
  EXPECT_EQ(ScaleIcon(design, 2).Pixels, design.Pixels);
}

TEST(ScaleIcon, WholeMultiplesMakeSquares) {
  const TBitmap design{2, 2, {kRed, kNone, kBlue, kRed}};
  const std::vector<std::uint32_t> expected{kRed,  kRed,  kNone, kNone, kRed,  kRed,  kNone, kNone,
                                            kBlue, kBlue, kRed,  kRed,  kBlue, kBlue, kRed,  kRed};
  EXPECT_EQ(ScaleIcon(design, 4).Pixels, expected);
}

// A transparent pixel adds coverage, not colour: half red, half clear is a
// half-transparent pure red, not a dark one.
TEST(ScaleIcon, SmallerAveragesWithColoursWeightedByAlpha) {
  EXPECT_EQ(ScaleIcon({2, 2, {kRed, kNone, kRed, kNone}}, 1).Pixels, std::vector<std::uint32_t>{0x80FF0000u});
  EXPECT_EQ(ScaleIcon({2, 2, {kRed, kBlue, kRed, kBlue}}, 1).Pixels, std::vector<std::uint32_t>{0xFF800080u});
  EXPECT_EQ(ScaleIcon({2, 2, {kNone, kNone, kNone, kNone}}, 1).Pixels, std::vector<std::uint32_t>{kNone});
}

// 2 to 3: the middle pixel takes half of each neighbour.
TEST(ScaleIcon, BetweenMultiplesSharesThePixelsCovered) {
  const TBitmap scaled = ScaleIcon({2, 2, {kRed, kBlue, kRed, kBlue}}, 3);
  EXPECT_EQ(scaled.Pixels[0], kRed);
  EXPECT_EQ(scaled.Pixels[1], 0xFF800080u);
  EXPECT_EQ(scaled.Pixels[2], kBlue);
  EXPECT_EQ(scaled.Pixels[4], 0xFF800080u);
}

TEST(Png, ReadsBackWhatItWrote) {
  const TBitmap picture{3, 2, {kRed, kNone, 0x80123456u, kBlue, 0xFFFFFFFFu, 0x01000000u}};
  const std::vector<std::uint8_t> bytes = EncodePng(picture);
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 8)),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  const TBitmap read = DecodePng(bytes);
  EXPECT_EQ(read.Width, 3);
  EXPECT_EQ(read.Height, 2);
  EXPECT_EQ(read.Pixels, picture.Pixels);
  EXPECT_EQ(EncodePng(picture), bytes);  // the same bytes every time
}

}  // namespace
