#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "toolkit/canvas.h"

// A rectangle of pixels; right and bottom are exclusive.
struct TPixelRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// The pixel a raster canvas stores for a colour: 0x00RRGGBB.
std::uint32_t PixelOf(TColor color);

// Memory a raster canvas draws into: Height rows of Width pixels, each row
// Pitch pixels after the one above.
struct TPixelMemory {
  std::uint32_t* Pixels = nullptr;
  int Width = 0;
  int Height = 0;
  int Pitch = 0;
};

// The most changed rectangles a raster canvas lists before it merges them.
inline constexpr std::size_t MaxChangedRects = 8;

// A canvas that draws into pixels, 32 bits a pixel, rows top to bottom: a
// buffer of its own, or memory it is given (a window's own picture, so that
// the picture is kept once). It remembers which rectangles it changed since
// they were last cleared, so that a window shows only those.
class TRasterCanvas final : public TCanvas {
 public:
  TRasterCanvas(int width, int height);  // its own pixels, filled with clBtnFace

  // Pixel rule: the rectangle is normalised (left <= right, top <= bottom)
  // and its right and bottom bounds are exclusive; a pixel belongs to the
  // ellipse when its centre lies on or inside the ellipse inscribed in the
  // rectangle, and it is outline when one of its four neighbours does not.
  // Exact integer arithmetic, so every int rectangle gives the same pixels on
  // every build; everything is clipped to the buffer.
  void Ellipse(int left, int top, int right, int bottom) override;

  int Width() const { return memory_.Width; }
  int Height() const { return memory_.Height; }
  std::uint32_t Pixel(int x, int y) const { return memory_.Pixels[Index(x, y)]; }
  const TPixelMemory& Memory() const { return memory_; }

  // Takes a new size, in a buffer of its own: pixels inside both sizes keep
  // their colour, new ones are clBtnFace. Negative sizes count as 0, and a
  // canvas with no pixels has no size either (0 x 0).
  void Resize(int width, int height);

  // Moves into the memory that `memory` gives, keeping the picture as
  // Resize does. `memory` is called once what is kept has been copied out,
  // so the old memory may be gone from then on; what it gives is the
  // canvas's until the next move.
  void MoveTo(const std::function<TPixelMemory()>& memory);

  // Both moves clear the changed rectangles: the whole picture then has to
  // be shown anew.
  std::span<const TPixelRect> ChangedRects() const { return {changed_.data(), changedCount_}; }
  void ClearChangedRects() { changedCount_ = 0; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(memory_.Pitch) + static_cast<std::size_t>(x);
  }
  template <class Rows>
  void Paint(const Rows& shape, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t y0, std::int64_t y1);
  void AddChanged(const TPixelRect& rect);
  std::vector<std::uint32_t> CopyDrawn() const;
  void Take(const TPixelMemory& memory, const std::vector<std::uint32_t>& drawn);

  TPixelMemory memory_;
  std::vector<std::uint32_t> own_;  // the memory, when it is the canvas's own
  // Everything drawn since the memory was taken lies inside this; all else
  // is background, so a move keeps only this part.
  TPixelRect drawn_{};
  // A fixed list keeps drawing free of allocation; when it is full the
  // rectangles are merged into one.
  std::array<TPixelRect, MaxChangedRects> changed_{};
  std::size_t changedCount_ = 0;
};
