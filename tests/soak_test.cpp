// A million ticks, as in a day and a bit of running: run under the
// sanitizers in CI, where any leak, overflow or stray write shows.
#include <gtest/gtest.h>

#include "Unitmain.h"
#include "support/counting_new.h"
#include "toolkit/random.h"
#include "toolkit/raster_canvas.h"

TEST(Soak, AMillionTicksLeaveTenHandsAndAnIntactPicture) {
  TRasterCanvas canvas(477, 325);
  TForm1 form;
  form.Canvas = &canvas;
  Form1 = &form;
  Lines = {};
  RandomState = std::mt19937{};
  const std::int64_t before = test_heap::LiveBlocks();
  for (int tick = 0; tick < 1'000'000; ++tick) {
    form.Timer1Timer(&form.Timer1);
    canvas.ClearChangedRects();
  }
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
  Form1 = nullptr;
  Lines = {};
}
