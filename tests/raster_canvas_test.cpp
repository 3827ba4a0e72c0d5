/*
 * Draws ellipses on small canvases and compares the result pixel by pixel, also after an erase, a
 * resize, a move to other memory or a run of extreme coordinates. Show and Erase set both colours
 * before calling Ellipse, so no draw depends on the one before it. Picture then turns the pixels
 * into rows of characters that compare as text. The canvas's list of changed rectangles grows from
 * draw to draw, so a test that reads it starts from a new canvas or calls ClearChangedRects first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "toolkit/raster_canvas.h"

namespace {

const std::uint32_t kBackground = PixelOf(clBtnFace);
const std::uint32_t kOutline = PixelOf(clBlack);
const std::uint32_t kFill = PixelOf(clRed);

void Show(TRasterCanvas& canvas, int left, int top, int right, int bottom) {
  canvas.Pen.Color = clBlack;
  canvas.Brush.Color = clRed;
  canvas.Ellipse(left, top, right, bottom);
}

// There is no separate clearing call: this works only while the pixels an ellipse covers depend on
// its rectangle and not on its colours.
void Erase(TRasterCanvas& canvas, int left, int top, int right, int bottom) {
  canvas.Pen.Color = clBtnFace;
  canvas.Brush.Color = clBtnFace;
  canvas.Ellipse(left, top, right, bottom);
}

// '.' background, 'o' outline, '#' fill, '?' anything else.
std::vector<std::string> Picture(const TRasterCanvas& canvas) {
  std::vector<std::string> rows;
  for (int y = 0; y < canvas.Height(); ++y) {
    std::string row;
    for (int x = 0; x < canvas.Width(); ++x) {
      const std::uint32_t p = canvas.Pixel(x, y);
      // A stray colour becomes '?', which no expected picture contains, so it fails the comparison
      // instead of passing for background.
      row += p == kBackground ? '.' : p == kOutline ? 'o' : p == kFill ? '#' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(RasterCanvas, ColoursAsPixels) {
  EXPECT_EQ(PixelOf(clRed), 0xFF0000u);
  EXPECT_EQ(PixelOf(clBlack), 0x000000u);
  EXPECT_EQ(PixelOf(clBtnFace), 0xF0F0F0u);
  EXPECT_EQ(PixelOf(MakeColor(1, 2, 3)), 0x010203u);
}

TEST(RasterCanvas, StartsInTheButtonFaceColour) {
  const TRasterCanvas canvas(7, 5);
  EXPECT_EQ(Picture(canvas), std::vector<std::string>(5, "......."));
}

TEST(RasterCanvas, ShapesOfSmallEllipses) {
  struct Case {
    int left, top, right, bottom;
    std::vector<std::string> picture;
  };
  // Right and bottom are exclusive: {1, 1, 11, 11} covers columns and rows 1 to 10, which leaves a
  // blank border in a 12 x 12 canvas.
  const Case cases[] = {
      {1, 1, 11, 11,
       {"............",
        "....oooo....",
        "..oo####oo..",
        "..o######o..",
        ".o########o.",
        ".o########o.",
        ".o########o.",
        ".o########o.",
        "..o######o..",
        "..oo####oo..",
        "....oooo....",
        "............"}},
      {2, 3, 9, 6,  // 7 x 3
       {"............",
        "............",
        "............",
        "...ooooo....",
        "..o#####o...",
        "...ooooo....",
        "............",
        "............",
        "............",
        "............",
        "............",
        "............"}},
      {5, 2, 6, 8,  // one pixel wide: all outline
       {"............",
        "............",
        ".....o......",
        ".....o......",
        ".....o......",
        ".....o......",
        ".....o......",
        ".....o......",
        "............",
        "............",
        "............",
        "............"}},
      {3, 3, 3, 9, {std::vector<std::string>(12, "............")}},  // empty
  };
  for (const Case& c : cases) {
    TRasterCanvas canvas(12, 12);
    Show(canvas, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(Picture(canvas), c.picture) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    TRasterCanvas inverted(12, 12);
    // Both pairs of corners are swapped, and the picture must not differ by a pixel.
    Show(inverted, c.right, c.bottom, c.left, c.top);
    EXPECT_EQ(Picture(inverted), c.picture) << "inverted";
  }
}

// Any rectangle, inside, clipped or off the canvas: a shown draw writes only
// the two colours and only inside the rectangle and its recorded change, and
// the erased draw of the same rectangle gives back the background exactly.
TEST(RasterCanvas, EraseRestoresEveryPixelTheShownDrawChanged) {
  // The fixed seed makes a failing round repeat on the next run.
  std::mt19937 random(7);
  // The range reaches past the 64 x 48 canvas on all sides, so corners come in either order and
  // rectangles fall inside, across or beyond the edges.
  std::uniform_int_distribution<int> coordinate(-40, 110);
  // One canvas serves all rounds. Each must start from plain background, or a leftover pixel would
  // be blamed on the wrong rectangle.
  TRasterCanvas canvas(64, 48);
  for (int round = 0; round < 3000; ++round) {
    const int l = coordinate(random), t = coordinate(random), r = coordinate(random), b = coordinate(random);
    canvas.ClearChangedRects();
    Show(canvas, l, t, r, b);
    // Taken before Erase adds its own entry, so it describes the shown draw alone.
    const auto changed = canvas.ChangedRects();
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        const std::uint32_t p = canvas.Pixel(x, y);
        if (p == kBackground) continue;
        ASSERT_TRUE(p == kOutline || p == kFill) << x << "," << y;
        ASSERT_TRUE(x >= std::min(l, r) && x < std::max(l, r) && y >= std::min(t, b) && y < std::max(t, b))
            << "outside the rectangle at " << x << "," << y;
        // Checked only once a changed pixel is found, since a draw wholly off the canvas records
        // nothing.
        ASSERT_EQ(changed.size(), 1u);
        ASSERT_TRUE(x >= changed[0].Left && x < changed[0].Right && y >= changed[0].Top && y < changed[0].Bottom);
      }
    }
    Erase(canvas, l, t, r, b);
    ASSERT_EQ(Picture(canvas), Picture(TRasterCanvas(64, 48))) << l << "," << t << "," << r << "," << b;
  }
}

TEST(RasterCanvas, HostileRectanglesAreSafe) {
  // The widest spans, INT_MAX - INT_MIN, do not fit in an int. Others touch the edges: {-5, -5, 0,
  // 0} ends just before the first pixel, {20, 20, 30, 30} starts just past the last, and {-1, -1,
  // 21, 21} surrounds the canvas by one pixel.
  const int cases[][4] = {
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {INT_MIN, 0, INT_MAX, 10},
      {0, INT_MIN, 10, INT_MAX},           {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
      {INT_MAX - 1, 0, INT_MAX, 10},       {INT_MIN, INT_MIN, INT_MIN + 1, 5},    {-5, -5, 0, 0},
      {20, 20, 30, 30},                    {0, 0, 0, 0},                          {-1, -1, 21, 21},
  };
  for (const auto& c : cases) {
    TRasterCanvas canvas(20, 20);
    Show(canvas, c[0], c[1], c[2], c[3]);
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 20; ++x) {
        const std::uint32_t p = canvas.Pixel(x, y);
        ASSERT_TRUE(p == kBackground || p == kOutline || p == kFill);
      }
    }
    Erase(canvas, c[0], c[1], c[2], c[3]);
    EXPECT_EQ(Picture(canvas), Picture(TRasterCanvas(20, 20))) << c[0] << "," << c[1] << "," << c[2] << "," << c[3];
  }
}

TEST(RasterCanvas, HugeEllipsesKeepTheirShape) {
  TRasterCanvas canvas(20, 20);
  Show(canvas, INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // the canvas lies deep inside
  EXPECT_EQ(Picture(canvas), std::vector<std::string>(20, std::string(20, '#')));

  TRasterCanvas band(20, 20);
  // Twenty columns are so small a part of two billion that the curve does not drop by a pixel, so
  // rows 0 and 9 are straight outline.
  Show(band, -1000000000, 0, 1000000000, 10);  // near its middle a band ten rows high
  std::vector<std::string> expected(20, std::string(20, '.'));
  expected[0] = expected[9] = std::string(20, 'o');
  for (int y = 1; y < 9; ++y) expected[y] = std::string(20, '#');
  EXPECT_EQ(Picture(band), expected);
}

// Two drawings apart, as two ticks make them: a move keeps both.
void DrawTwoApart(TRasterCanvas& canvas) {
  Show(canvas, 1, 1, 6, 6);
  canvas.ClearChangedRects();
  // This one spans columns 5 to 10, so narrowing the canvas to 8 cuts through it, while the first,
  // in columns 1 to 5, stays whole.
  Show(canvas, 5, 6, 11, 11);
  // Leaves the list empty, so a later check can tell that resizing or moving adds no entry.
  canvas.ClearChangedRects();
}

TEST(RasterCanvas, ResizeKeepsWhatStaysInside) {
  TRasterCanvas canvas(12, 12);
  DrawTwoApart(canvas);
  const auto before = Picture(canvas);
  // Narrower and taller at once: columns 8 to 11 are lost, and the new rows 12 and 13 must come up
  // as background.
  canvas.Resize(8, 14);
  const auto after = Picture(canvas);
  ASSERT_EQ(after.size(), 14u);
  for (int y = 0; y < 14; ++y) {
    EXPECT_EQ(after[y], y < 12 ? before[y].substr(0, 8) : std::string(8, '.')) << "row " << y;
  }
  EXPECT_TRUE(canvas.ChangedRects().empty());

  canvas.Resize(-3, 5);
  EXPECT_EQ(canvas.Width(), 0);
  Show(canvas, 0, 0, 10, 10);  // nothing to draw on, and no harm
  EXPECT_TRUE(canvas.ChangedRects().empty());
}

// A window's own picture as the memory: rows wider than the picture, the old
// memory gone as soon as the new one is asked for.
TEST(RasterCanvas, MovesIntoGivenMemoryKeepingThePicture) {
  TRasterCanvas canvas(12, 12);
  DrawTwoApart(canvas);
  const auto before = Picture(canvas);
  // Differs from all three drawing colours, so a pixel the canvas failed to write shows as '?'.
  constexpr std::uint32_t kForeign = 0xDEADu;
  std::vector<std::uint32_t> first(std::size_t{12} * 16, kForeign);
  canvas.MoveTo([&] { return TPixelMemory{first.data(), 12, 12, 16}; });
  EXPECT_EQ(Picture(canvas), before);
  for (int y = 0; y < 12; ++y) {
    // Rows are 16 pixels apart but only 12 wide. The four beyond the picture are not the canvas's
    // to write.
    for (int x = 12; x < 16; ++x) ASSERT_EQ(first[static_cast<std::size_t>(y * 16 + x)], kForeign) << x << "," << y;
  }

  std::vector<std::uint32_t> second(std::size_t{8} * 14, kForeign);
  // The callback overwrites the old memory before returning the new, so the picture must be saved
  // before the callback runs. Copying afterwards would bring over only kForeign.
  canvas.MoveTo([&] {
    std::fill(first.begin(), first.end(), kForeign);
    return TPixelMemory{second.data(), 8, 14, 8};
  });
  const auto after = Picture(canvas);
  for (int y = 0; y < 14; ++y) {
    EXPECT_EQ(after[y], y < 12 ? before[y].substr(0, 8) : std::string(8, '.')) << "row " << y;
  }
  EXPECT_TRUE(canvas.ChangedRects().empty());
  Show(canvas, 0, 0, 8, 8);
  // Index 36 is pixel (4, 4), inside the ellipse, which shows that drawing now goes straight into
  // the given memory.
  EXPECT_EQ(second[4 * 8 + 4], kFill);

  canvas.MoveTo([] { return TPixelMemory{}; });  // none to be had
  EXPECT_EQ(canvas.Width(), 0);
  Show(canvas, 0, 0, 10, 10);
  EXPECT_TRUE(canvas.ChangedRects().empty());
}

TEST(RasterCanvas, RecordsWhatItChangedClippedToItself) {
  TRasterCanvas canvas(30, 30);
  Show(canvas, -5, 20, 10, 40);
  ASSERT_EQ(canvas.ChangedRects().size(), 1u);
  const TPixelRect r = canvas.ChangedRects()[0];
  // The record is the rectangle cut to the canvas: left -5 becomes 0 and bottom 40 becomes 30.
  EXPECT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}), (std::vector<int>{0, 20, 10, 30}));
  Show(canvas, 40, 40, 50, 50);  // off the canvas: nothing changed
  EXPECT_EQ(canvas.ChangedRects().size(), 1u);

  // More rectangles than the list holds merge, and still cover every change.
  for (int i = 0; i < 20; ++i) Show(canvas, i, i, i + 3, i + 3);
  EXPECT_LE(canvas.ChangedRects().size(), MaxChangedRects);
  // The scan includes the first ellipse, whose entry was never cleared, so merging must not lose
  // it. Merged rectangles may cover unchanged pixels too.
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      if (canvas.Pixel(x, y) == kBackground) continue;
      bool covered = false;
      for (const TPixelRect& c : canvas.ChangedRects()) {
        covered = covered || (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom);
      }
      EXPECT_TRUE(covered) << x << "," << y;
    }
  }
  canvas.ClearChangedRects();
  EXPECT_TRUE(canvas.ChangedRects().empty());
}

}  // namespace
