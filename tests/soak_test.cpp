// A million ticks, as in a day and a bit of running: run under the
// sanitizers in CI, where any leak, overflow or stray write shows.
#include <gtest/gtest.h>

#include "headless_run.h"
#include "support/counting_new.h"

TEST(Soak, AMillionTicksLeaveTenHandsAndAnIntactPicture) {
  THeadlessRun run;
  const TRasterCanvas& canvas = run.Canvas;
  const std::int64_t before = test_heap::LiveBlocks();
  run.Tick(1'000'000);
  EXPECT_EQ(test_heap::LiveBlocks() - before, 10);
  EXPECT_EQ(LineIndex, 11);
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const std::uint32_t p = canvas.Pixel(x, y);
      ASSERT_TRUE(p == PixelOf(clBtnFace) || p == PixelOf(clRed) || p == PixelOf(clBlack)) << x << "," << y;
      if (p != PixelOf(clBtnFace)) {
        ASSERT_TRUE(x >= 46 && x <= 254 && y >= 46 && y <= 254) << x << "," << y;
      }
    }
  }
}
