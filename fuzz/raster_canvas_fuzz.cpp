// libFuzzer target: arbitrary canvas sizes, rectangles and colours against
// the raster canvas. Each shown ellipse must write only its two colours and
// only inside its rectangle and its recorded change, and the erased draw of
// the same rectangle must give the background back exactly; a move to any
// size keeps the pixels that stay inside.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/raster_canvas.h"

namespace {

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  template <class T>
  bool Take(T& value) {
    if (size < sizeof value) return false;
    std::memcpy(&value, data, sizeof value);
    data += sizeof value;
    size -= sizeof value;
    return true;
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input{data, size};
  std::uint16_t width = 0, height = 0;
  if (!input.Take(width) || !input.Take(height)) return 0;
  TRasterCanvas canvas(width % 300, height % 300);
  const std::uint32_t* pixels = canvas.Memory().Pixels;
  const std::vector<std::uint32_t> blank(pixels, pixels + static_cast<std::size_t>(canvas.Width()) * canvas.Height());
  const std::uint32_t background = PixelOf(clBtnFace);

  std::int32_t rect[4];
  std::uint32_t pen = 0, brush = 0;
  while (input.Take(rect) && input.Take(pen) && input.Take(brush)) {
    canvas.Pen.Color = TColor{pen};
    canvas.Brush.Color = TColor{brush};
    canvas.ClearChangedRects();
    canvas.Ellipse(rect[0], rect[1], rect[2], rect[3]);

    const std::int64_t l = std::min(rect[0], rect[2]), r = std::max(rect[0], rect[2]);
    const std::int64_t t = std::min(rect[1], rect[3]), b = std::max(rect[1], rect[3]);
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        const std::uint32_t p = canvas.Pixel(x, y);
        if (p == background) continue;
        Check(p == PixelOf(canvas.Pen.Color) || p == PixelOf(canvas.Brush.Color));
        Check(x >= l && x < r && y >= t && y < b);
        bool recorded = false;
        for (const TPixelRect& c : canvas.ChangedRects()) {
          recorded = recorded || (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom);
        }
        Check(recorded);
      }
    }

    // A move to another size, into the canvas's own pixels or into given
    // memory with wider rows, keeps what stays inside; the rest is
    // background. Moving back and erasing then gives the blank again.
    const int width = canvas.Width(), height = canvas.Height();
    std::vector<std::uint32_t> before;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) before.push_back(canvas.Pixel(x, y));
    }
    const int movedWidth = static_cast<int>(pen % 301), movedHeight = static_cast<int>(brush % 301);
    const int pitch = movedWidth + static_cast<int>(pen >> 16 & 7);
    std::vector<std::uint32_t> given(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(movedHeight), 0xDEADu);
    if ((brush >> 16 & 1) != 0) {
      canvas.MoveTo([&] { return TPixelMemory{given.data(), movedWidth, movedHeight, pitch}; });
    } else {
      canvas.Resize(movedWidth, movedHeight);
    }
    const bool empty = movedWidth == 0 || movedHeight == 0;  // no pixels: no size either
    Check(canvas.Width() == (empty ? 0 : movedWidth) && canvas.Height() == (empty ? 0 : movedHeight));
    for (int y = 0; y < movedHeight; ++y) {
      for (int x = 0; x < movedWidth; ++x) {
        const bool kept = x < width && y < height;
        Check(canvas.Pixel(x, y) == (kept ? before[static_cast<std::size_t>(y * width + x)] : background));
      }
    }
    canvas.Resize(width, height);

    canvas.Pen.Color = clBtnFace;
    canvas.Brush.Color = clBtnFace;
    canvas.Ellipse(rect[0], rect[1], rect[2], rect[3]);
    Check(std::equal(blank.begin(), blank.end(), canvas.Memory().Pixels));
  }
  return 0;
}
