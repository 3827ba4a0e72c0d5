#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// A canvas that draws into a pixel buffer of its own, 32 bits a pixel, rows
// top to bottom. It remembers which rectangles it changed since they were
// last cleared, so that a window shows only those.
class TRasterCanvas final : public TCanvas {
 public:
  TRasterCanvas(int width, int height);  // filled with clBtnFace

  // Pixel rule: the rectangle is normalised (left <= right, top <= bottom)
  // and its right and bottom bounds are exclusive; a pixel belongs to the
  // ellipse when its centre lies on or inside the ellipse inscribed in the
  // rectangle, and it is outline when one of its four neighbours does not.
  // Exact integer arithmetic, so every int rectangle gives the same pixels on
  // every build; everything is clipped to the buffer.
  void Ellipse(int left, int top, int right, int bottom) override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
  const std::uint32_t* Pixels() const { return pixels_.data(); }

  // Takes a new size: pixels inside both sizes keep their colour, new ones
  // are clBtnFace. Negative sizes count as 0. Clears the changed rectangles:
  // after a resize the whole picture has to be shown anew.
  void Resize(int width, int height);

  std::span<const TPixelRect> ChangedRects() const { return {changed_.data(), changedCount_}; }
  void ClearChangedRects() { changedCount_ = 0; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  template <class Rows>
  void Paint(const Rows& shape, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t y0, std::int64_t y1);
  void AddChanged(const TPixelRect& rect);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
  // A fixed list keeps drawing free of allocation; when it is full the
  // rectangles are merged into one.
  std::array<TPixelRect, 8> changed_{};
  std::size_t changedCount_ = 0;
};
