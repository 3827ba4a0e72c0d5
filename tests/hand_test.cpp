/*
 * Tests a hand's geometry, colours, angle, rounding and random radius, mostly through a canvas
 * that records each ellipse with its pen and brush. Making a hand draws its radius from the shared
 * RandomState, so tests of the radius sequence use a fixture that resets it, while the others set
 * Radius themselves or do not depend on it.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <map>
#include <numbers>

#include "strelka1.h"
#include "support/recording_canvas.h"
#include "toolkit/random.h"

namespace {

// Overwrites the random radius so that the expected rectangles are fixed; the centre is (150,
// 150).
Tline HandWithRadius(double radius) {
  Tline hand(300, 300);
  hand.Radius = radius;
  return hand;
}

// The canvas is new for each call, so the result holds the ellipses of one Draw: the tip first,
// then the hub.
std::vector<TRecordedEllipse> Drawn(const Tline& hand, std::uint8_t mode) {
  TRecordingCanvas canvas;
  hand.Draw(mode, canvas);
  return canvas.Calls;
}

TEST(Hand, CentreIsHalfTheAreaTruncatedTowardZero) {
  struct Case {
    int width, height;
    double x, y;
  };
  // -3 / 2 gives -1 and -5 / 2 gives -2, where rounding down would give -2 and -3.
  for (const Case c : {Case{300, 300, 150, 150}, Case{301, 299, 150, 149}, Case{-3, -5, -1, -2}}) {
    const Tline hand(c.width, c.height);
    EXPECT_EQ(hand.CenterX, c.x) << c.width;
    EXPECT_EQ(hand.CenterY, c.y) << c.height;
    EXPECT_EQ(hand.Angle, 0.0);
    EXPECT_EQ(hand.AngleStep, 0.1);
  }
}

TEST(Hand, WorkedExampleRectangles) {
  struct Case {
    double radius;
    int advances;
    Rect tip;
  };
  // Radius 50 at angle 0 puts the tip's centre at (200, 150), and 5 either way gives 195 to 205
  // and 145 to 155. One advance turns it by 0.1 to about (199.75, 154.99), which rounds to the
  // second case.
  for (const Case c : {Case{50, 0, {195, 145, 205, 155}}, Case{50, 1, {195, 150, 205, 160}},
                       Case{99, 1, {244, 155, 254, 165}}, Case{99, 0, {244, 145, 254, 155}}}) {
    Tline hand = HandWithRadius(c.radius);
    for (int i = 0; i < c.advances; ++i) hand.Advance();
    // Both modes must give the same rectangles, so that erasing covers exactly what was shown.
    for (const std::uint8_t mode : {0, 1}) {
      const auto calls = Drawn(hand, mode);
      ASSERT_EQ(calls.size(), 2u);
      EXPECT_EQ(calls[0].Bounds(), c.tip) << "radius " << c.radius << " after " << c.advances;
      EXPECT_EQ(calls[1].Bounds(), (Rect{140, 140, 160, 160}));
    }
  }
}

TEST(Hand, ColoursOfEachModeAndWhatStaysSet) {
  struct Case {
    std::uint8_t mode;
    TColor tipPen, tipBrush, hubPen;
  };
  // Of these modes just 1 shows the hand; the others paint in the background colour, except for
  // the hub's brush, which stays black.
  for (const Case c : {Case{1, clBlack, clRed, clBlack}, Case{0, clBtnFace, clBtnFace, clBtnFace},
                       Case{2, clBtnFace, clBtnFace, clBtnFace}, Case{255, clBtnFace, clBtnFace, clBtnFace}}) {
    Tline hand = HandWithRadius(77);
    hand.Advance();
    const Tline before = hand;
    TRecordingCanvas canvas;
    hand.Draw(c.mode, canvas);
    ASSERT_EQ(canvas.Calls.size(), 2u);
    EXPECT_EQ(canvas.Calls[0].Pen, c.tipPen) << int{c.mode};
    EXPECT_EQ(canvas.Calls[0].Brush, c.tipBrush) << int{c.mode};
    EXPECT_EQ(canvas.Calls[1].Pen, c.hubPen) << int{c.mode};
    EXPECT_EQ(canvas.Calls[1].Brush, clBlack) << int{c.mode};
    EXPECT_EQ(canvas.Pen.Color, c.hubPen);
    EXPECT_EQ(canvas.Brush.Color, clBlack);
    EXPECT_TRUE(before.CenterX == hand.CenterX && before.CenterY == hand.CenterY && before.Angle == hand.Angle &&
                before.AngleStep == hand.AngleStep && before.Radius == hand.Radius)
        << "Draw changed a field";
  }
}

TEST(Hand, AngleGrowsByItsStepAndIsNeverWrapped) {
  Tline hand(300, 300);
  for (int i = 0; i < 10; ++i) hand.Advance();
  // 0.1 has no exact binary form, so repeated adding leaves a small error, and the tolerance is
  // wider after 100 steps.
  EXPECT_NEAR(hand.Angle, 1.0, 1e-12);
  for (int i = 10; i < 100; ++i) hand.Advance();
  EXPECT_GT(hand.Angle, 2 * std::numbers::pi);
  EXPECT_NEAR(hand.Angle, 10.0, 1e-11);
}

// Halfway cases go to the even neighbour, whatever the process's rounding
// mode. At angle 0 the tip sits at (CenterX + Radius, CenterY) exactly.
TEST(Hand, RoundsHalfwayToEvenInEveryRoundingMode) {
  Tline hand(0, 0);
  hand.CenterX = 187.5;  // tip x 187.5: 182.5 -> 182, 192.5 -> 192; hub 177.5 -> 178, 197.5 -> 198
  hand.CenterY = 198.5;  // 193.5 -> 194, 203.5 -> 204; hub 188.5 -> 188, 208.5 -> 208
  // With no radius the tip shares the hub's centre, which keeps the halves exact.
  hand.Radius = 0;
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    const auto calls = Drawn(hand, 1);
    // Put back before the assertions, since a failing ASSERT leaves the test at once and would
    // pass the odd mode on to later tests.
    std::fesetround(FE_TONEAREST);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Bounds(), (Rect{182, 194, 192, 204})) << "rounding mode " << mode;
    EXPECT_EQ(calls[1].Bounds(), (Rect{178, 188, 198, 208})) << "rounding mode " << mode;
  }
}

TEST(Hand, FarOffCentresGiveRectanglesAtTheIntLimits) {
  Tline hand(0, 0);
  hand.CenterX = 1e300;
  hand.CenterY = -1e300;
  const auto calls = Drawn(hand, 1);
  ASSERT_EQ(calls.size(), 2u);
  // At 1e300 an offset of 10 is lost, so opposite sides meet at the same limit. The hub alone is
  // checked, as its place does not depend on the radius.
  EXPECT_EQ(calls[1].Bounds(), (Rect{INT_MAX, INT_MIN, INT_MAX, INT_MIN}));
}

// A default-constructed engine is the program's own starting state. Resetting before each test
// removes the draws of earlier hands, and resetting after it hides these draws from later tests.
class Radii : public testing::Test {
 protected:
  void SetUp() override { RandomState = std::mt19937{}; }
  void TearDown() override { RandomState = std::mt19937{}; }
};

// The sequence every run must give, on every compiler and system.
TEST_F(Radii, FirstTwentyFromAFreshStart) {
  // The engine's first output, 3499211612, leaves 12 when divided by 50, and 50 + 12 is the first
  // radius, 62.
  const std::vector<double> expected = {62, 52, 84, 85, 54, 91, 79, 85, 98, 53, 85, 65, 90, 76, 89, 70, 69, 54, 97, 56};
  std::vector<double> radii;
  for (std::size_t i = 0; i < expected.size(); ++i) radii.push_back(Tline(300, 300).Radius);
  EXPECT_EQ(radii, expected);
}

TEST_F(Radii, WholeNumbersFrom50To99EachAboutEquallyOften) {
  std::map<double, int> counts;
  constexpr int kHands = 50000;
  for (int i = 0; i < kHands; ++i) {
    const double radius = Tline(300, 300).Radius;
    ASSERT_EQ(radius, std::floor(radius));
    ASSERT_GE(radius, 50);
    ASSERT_LE(radius, 99);
    ++counts[radius];
  }
  // Together with the range checks above, 50 different values mean that each whole number from 50
  // to 99 came up.
  EXPECT_EQ(counts.size(), 50u);
  // About 1000 of each are expected, with a sigma near 31. The start is fixed, so the counts are
  // the same in every run.
  for (const auto& [radius, count] : counts) {
    EXPECT_NEAR(count, kHands / 50.0, 150) << "radius " << radius;  // about 5 sigma
  }
}

TEST_F(Radii, OnlyMakingAHandDraws) {
  Tline hand(300, 300);
  // Copied after the constructor has drawn, so a difference could come just from Advance or Draw.
  const std::mt19937 before = RandomState;
  hand.Advance();
  TRecordingCanvas canvas;
  hand.Draw(1, canvas);
  hand.Draw(0, canvas);
  EXPECT_EQ(RandomState, before);
}

}  // namespace
