/*
 * Runs the form's timer handler and checks what one tick leaves in the global table of hands, in
 * the index and on the canvas. A tick fills slots 1 to 10 with new hands, whose radii come from
 * the random generator in slot order, then moves and draws only the last. The handler reads Form1,
 * Lines, LineIndex and RandomState as globals, so every test sets them up and puts them back. The
 * fixture records ellipses; the last two tests paint real pixels through a headless run.
 */
#include <gtest/gtest.h>

#include <new>

#include "Unitmain.h"
#include "headless_run.h"
#include "support/counting_new.h"
#include "support/recording_canvas.h"
#include "toolkit/random.h"
#include "toolkit/raster_canvas.h"

namespace {

// A form in Form1's place, with a canvas of the test's choosing, a fresh
// generator and an empty table.
class Tick : public testing::Test {
 protected:
  void SetUp() override {
    Lines = {};
    LineIndex = 0;
    RandomState = std::mt19937{};
    // Thirty draws cover three ticks of ten hands. The generator is reset afterwards so that the
    // ticks meet the same sequence from its start.
    for (int i = 0; i < 30; ++i) draws.push_back(50 + Random(50));
    RandomState = std::mt19937{};
    form.Canvas = &canvas;
    Form1 = &form;
  }
  // Runs after a failed assertion too, so an armed allocation failure or a pointer to this form
  // can't reach the next test.
  void TearDown() override {
    test_heap::FailAllocation(-1);
    Form1 = nullptr;
    Lines = {};
  }

  // firstDraw counts from zero: with 10, slot 1 must hold draws[10] and slot 10 draws[19].
  void ExpectHandsOfTick(int firstDraw, double actedOnAngle) {
    for (int slot = 1; slot <= 10; ++slot) {
      ASSERT_NE(Lines[slot], nullptr) << "slot " << slot;
      const Tline& hand = *Lines[slot];
      EXPECT_EQ(hand.CenterX, 150);
      EXPECT_EQ(hand.CenterY, 150);
      EXPECT_EQ(hand.AngleStep, 0.1);
      EXPECT_EQ(hand.Radius, draws[firstDraw + slot - 1]) << "slot " << slot;
      EXPECT_EQ(hand.Angle, slot == 10 ? actedOnAngle : 0.0) << "slot " << slot;
    }
    EXPECT_EQ(Lines[0], nullptr);
    EXPECT_EQ(LineIndex, 11);
  }

  std::vector<int> draws;  // what the generator gives from a fresh start
  TRecordingCanvas canvas;
  TForm1 form;
};

TEST_F(Tick, FillsTenSlotsAndMovesTheLastHandMade) {
  form.Timer1Timer(&form.Timer1);
  ExpectHandsOfTick(0, 0.1);

  const double r = Lines[10]->Radius;
  // A copy, already at angle 0.1, draws the two ellipses that the tick should have ended with.
  Tline shown = *Lines[10];
  TRecordingCanvas expected;
  shown.Draw(1, expected);
  // At angle 0 the tip lies r to the right of the centre, 5 pixels each way: r = 70 gives 215 to
  // 225 across.
  const Rect tipAtZero{static_cast<int>(r) + 145, 145, static_cast<int>(r) + 155, 155};
  ASSERT_EQ(canvas.Calls.size(), 4u);
  EXPECT_EQ(canvas.Calls[0].Bounds(), tipAtZero);
  EXPECT_EQ(canvas.Calls[0].Brush, clBtnFace);
  EXPECT_EQ(canvas.Calls[1], (TRecordedEllipse{clBtnFace, clBlack, 140, 140, 160, 160}));
  EXPECT_EQ(canvas.Calls[2], expected.Calls[0]);
  EXPECT_EQ(canvas.Calls[3], expected.Calls[1]);
}

TEST_F(Tick, NextTickReplacesEveryHandWithTheNextDraws) {
  form.Timer1Timer(&form.Timer1);
  form.Timer1Timer(&form.Timer1);
  // The angle is 0.1 again, not 0.2, because slot 10 holds a new hand.
  ExpectHandsOfTick(10, 0.1);
  EXPECT_EQ(canvas.Calls.size(), 8u);
}

TEST_F(Tick, RunsWithAnyFormInForm1sPlace) {
  TForm1 other;  // the tick draws on Form1's canvas, not on its own object's
  TRecordingCanvas otherCanvas;
  other.Canvas = &otherCanvas;
  Form1 = &other;
  form.Timer1Timer(nullptr);
  EXPECT_TRUE(canvas.Calls.empty());
  EXPECT_EQ(otherCanvas.Calls.size(), 4u);
}

TEST_F(Tick, ExactlyTenHandsAliveAfterAnyNumberOfTicks) {
  // Room for 1000 ticks of 4 ellipses, taken before the baseline so that the recorder's buffer
  // isn't counted among the hands.
  canvas.Calls.reserve(4000);
  const std::int64_t before = test_heap::LiveBlocks();
  for (int ticks = 1; ticks <= 1000; ++ticks) {
    form.Timer1Timer(&form.Timer1);
    if (ticks == 1 || ticks == 2 || ticks == 1000) {
      EXPECT_EQ(test_heap::LiveBlocks() - before, 10) << "after " << ticks << " ticks";
    }
  }
}

TEST_F(Tick, OutOfMemoryKeepsTheTableWholeAndSkipsTheRest) {
  form.Timer1Timer(&form.Timer1);
  const std::int64_t live = test_heap::LiveBlocks();
  canvas.Calls.clear();
  // Trades one buffer for another, so the block count still equals live.
  canvas.Calls.reserve(16);

  // Three allocations succeed and the next one throws; -1 switches this off.
  test_heap::FailAllocation(3);  // the fourth hand of the second tick
  EXPECT_THROW(form.Timer1Timer(&form.Timer1), std::bad_alloc);
  test_heap::FailAllocation(-1);

  EXPECT_EQ(test_heap::LiveBlocks(), live) << "a hand leaked or was lost";
  EXPECT_TRUE(canvas.Calls.empty()) << "the rest of the tick must be skipped";
  for (int slot = 1; slot <= 10; ++slot) {
    ASSERT_NE(Lines[slot], nullptr);
    // Slots 1-3 took the second tick's hands (draws 11-13); the others keep the first tick's.
    EXPECT_EQ(Lines[slot]->Radius, draws[slot <= 3 ? 10 + slot - 1 : slot - 1]) << "slot " << slot;
  }
  EXPECT_EQ(Lines[10]->Angle, 0.1);
  // The index stays at the slot whose hand could not be made.
  EXPECT_EQ(LineIndex, 4);

  // The failed hand drew no radius: the next tick goes on from draw 14.
  form.Timer1Timer(&form.Timer1);
  // Ten draws plus the three that succeeded make 13. Filling starts at slot 1 again, although the
  // index stood at 4.
  ExpectHandsOfTick(13, 0.1);
  EXPECT_EQ(canvas.Calls.size(), 4u);
}

TEST(TickOnPixels, DrawsTheHandAndTheHubInTheirColoursAndNothingElse) {
  THeadlessRun run(300, 300);
  run.Tick(200);
  const TRasterCanvas& pixels = run.Canvas;

  const double r = Lines[10]->Radius;
  // With r = 80 the tip's centre rounds to (230, 158).
  const int tipX = static_cast<int>(std::lround(150 + r * std::cos(0.1)));
  const int tipY = static_cast<int>(std::lround(150 + r * std::sin(0.1)));
  EXPECT_EQ(pixels.Pixel(tipX, tipY), PixelOf(clRed));
  EXPECT_EQ(pixels.Pixel(150, 150), PixelOf(clBlack));
  EXPECT_EQ(pixels.Pixel(140, 150), PixelOf(clBlack)) << "the hub's outline is black again";
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 300; ++x) {
      const std::uint32_t p = pixels.Pixel(x, y);
      if (p == PixelOf(clBtnFace)) continue;
      ASSERT_TRUE(p == PixelOf(clRed) || p == PixelOf(clBlack)) << x << "," << y;
      // The longest hand is 99 and its tip reaches 5 further: 150 - 104 = 46 and 150 + 104 = 254.
      ASSERT_TRUE(x >= 46 && x <= 254 && y >= 46 && y <= 254) << "drawn outside at " << x << "," << y;
    }
  }
}

// The run leaves the globals as it found them.
TEST(TickOnPixels, AHeadlessRunRestoresTheGlobals) {
  TForm1 mine;
  Form1 = &mine;
  Lines[3] = std::make_unique<Tline>(10, 10);
  LineIndex = 7;
  // Moves the generator off its fresh state, so that a mere reset would not pass for a restore.
  Random(50);
  const std::mt19937 random = RandomState;
  {
    THeadlessRun run;
    EXPECT_EQ(Form1, &run.Form);
    EXPECT_EQ(Lines[3], nullptr);
    run.Tick(3);
    EXPECT_EQ(LineIndex, 11);
  }
  EXPECT_EQ(Form1, &mine);
  ASSERT_NE(Lines[3], nullptr);
  EXPECT_EQ(Lines[3]->CenterX, 5);
  // The run filled slot 1, which was empty before it.
  EXPECT_EQ(Lines[1], nullptr);
  EXPECT_EQ(LineIndex, 7);
  EXPECT_EQ(RandomState, random);
  // No fixture cleans up here, and mine is about to go out of scope.
  Form1 = nullptr;
  Lines = {};
}

}  // namespace
