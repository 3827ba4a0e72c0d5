#include "toolkit/raster_canvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

using Int = std::int64_t;
using UInt = std::uint64_t;

// Squares of products of two 32-bit sizes need 128 bits; this keeps the
// ellipse test exact without a compiler extension. Small ellipses, the
// usual ones, take plain 64-bit arithmetic instead.
struct U128 {
  UInt hi = 0;
  UInt lo = 0;
};

U128 Multiply(UInt a, UInt b) {
  const UInt a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const UInt p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const UInt middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

U128 Minus(U128 a, U128 b) {  // a >= b
  return {a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
}

bool NotAbove(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo <= b.lo); }

template <class Number>
Number Square(UInt v);
template <>
U128 Square<U128>(UInt v) {
  return Multiply(v, v);
}
template <>
UInt Square<UInt>(UInt v) {
  return v * v;
}
UInt Minus(UInt a, UInt b) { return a - b; }
bool NotAbove(UInt a, UInt b) { return a <= b; }

// Sizes up to this keep every square at most 2^60, well inside 64 bits.
constexpr UInt kSmall = UInt{1} << 15;

UInt Magnitude(Int v) { return v < 0 ? static_cast<UInt>(-v) : static_cast<UInt>(v); }

// The ellipse inscribed in a w x h rectangle, in the rectangle's own pixel
// indices. Offsets from the centre are doubled so that pixel centres are
// whole numbers: pixel k of a row sits at X = 2k + 1 - w, and the pixel is
// inside when (X h)^2 + (Y w)^2 <= (w h)^2. Every product stays below 2^64.
template <class Number>
class Shape {
 public:
  Shape(UInt w, UInt h)
      : w_(w),
        h_(h),
        half_(static_cast<Int>((w - 1) / 2)),
        wh2_(Square<Number>(w * h)),
        width_(static_cast<double>(w)),
        perHeight_(1.0 / static_cast<double>(h)) {}

  Int None() const { return half_ + 1; }

  // Index of the first pixel inside on row j, or None() for an empty row.
  // Rows are symmetric, so the last one inside is w - 1 - that index.
  Int FirstInside(Int j) const {
    if (j < 0 || static_cast<UInt>(j) >= h_) return None();
    const UInt y = Magnitude(2 * j + 1 - static_cast<Int>(h_));
    const Number room = Minus(wh2_, Square<Number>(y * w_));
    const auto inside = [&](Int k) {
      const UInt x = Magnitude(2 * k + 1 - static_cast<Int>(w_));
      return NotAbove(Square<Number>(x * h_), room);
    };
    if (!inside(half_)) return None();
    // A floating-point guess, then exact steps to the true edge.
    const double ratio = static_cast<double>(y) * perHeight_;
    const double guess = (width_ - 1.0 - width_ * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) * 0.5;
    Int k = guess <= 0.0 ? 0 : guess >= static_cast<double>(half_) ? half_ : static_cast<Int>(guess);
    while (k > 0 && inside(k - 1)) --k;
    while (!inside(k)) ++k;
    return k;
  }

 private:
  UInt w_;
  UInt h_;
  Int half_;
  Number wh2_;
  double width_;
  double perHeight_;
};

}  // namespace

std::uint32_t PixelOf(TColor color) {
  // The button face is the only system colour the program draws with
  // (clWindowText, the font's, is never drawn); where there is no system to
  // ask, it has one fixed value.
  if (IsSystemColor(color)) color = clBtnFaceFallback;
  const auto value = static_cast<std::uint32_t>(color);
  return (value & 0xFFu) << 16 | (value & 0xFF00u) | (value >> 16 & 0xFFu);
}

TRasterCanvas::TRasterCanvas(int width, int height) { Resize(width, height); }

void TRasterCanvas::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const UInt count = static_cast<UInt>(width) * static_cast<UInt>(height);
  if (count > own_.max_size()) throw std::length_error("canvas too large");
  const std::vector<std::uint32_t> drawn = CopyDrawn();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(count));  // may throw: nothing has changed yet
  own_ = std::move(pixels);
  Take({own_.data(), width, height, width}, drawn);
}

void TRasterCanvas::MoveTo(const std::function<TPixelMemory()>& memory) {
  const std::vector<std::uint32_t> drawn = CopyDrawn();
  memory_ = {};  // may be gone once `memory` is called
  own_ = {};
  Take(memory(), drawn);
}

// The drawn part's pixels, row by row.
std::vector<std::uint32_t> TRasterCanvas::CopyDrawn() const {
  std::vector<std::uint32_t> drawn;
  drawn.reserve(static_cast<std::size_t>(drawn_.Right - drawn_.Left) * static_cast<std::size_t>(drawn_.Bottom - drawn_.Top));
  for (int y = drawn_.Top; y < drawn_.Bottom; ++y) {
    const std::uint32_t* row = memory_.Pixels + Index(0, y);
    drawn.insert(drawn.end(), row + drawn_.Left, row + drawn_.Right);
  }
  return drawn;
}

// Fills the new memory with the background and puts back the drawn part
// where it stays inside.
void TRasterCanvas::Take(const TPixelMemory& memory, const std::vector<std::uint32_t>& drawn) {
  const TPixelRect was = drawn_;
  memory_ = memory;
  if (memory_.Pixels == nullptr || memory_.Width <= 0 || memory_.Height <= 0) memory_ = {};
  const std::uint32_t background = PixelOf(clBtnFace);
  for (int y = 0; y < memory_.Height; ++y) {
    std::fill_n(memory_.Pixels + Index(0, y), memory_.Width, background);
  }
  drawn_ = {was.Left, was.Top, std::min(was.Right, memory_.Width), std::min(was.Bottom, memory_.Height)};
  if (drawn_.Left >= drawn_.Right || drawn_.Top >= drawn_.Bottom) drawn_ = {};
  const auto wasWidth = static_cast<std::size_t>(was.Right - was.Left);
  for (int y = drawn_.Top; y < drawn_.Bottom; ++y) {
    const auto from = drawn.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y - was.Top) * wasWidth);
    std::copy(from, from + (drawn_.Right - drawn_.Left), memory_.Pixels + Index(drawn_.Left, y));
  }
  changedCount_ = 0;
}

void TRasterCanvas::Ellipse(int left, int top, int right, int bottom) {
  const Int l = std::min(left, right), r = std::max(left, right);
  const Int t = std::min(top, bottom), b = std::max(top, bottom);
  const Int x0 = std::max<Int>(l, 0), x1 = std::min<Int>(r, memory_.Width);
  const Int y0 = std::max<Int>(t, 0), y1 = std::min<Int>(b, memory_.Height);
  if (x0 >= x1 || y0 >= y1) return;  // empty, or wholly outside the buffer

  const auto w = static_cast<UInt>(r - l), h = static_cast<UInt>(b - t);
  if (w <= kSmall && h <= kSmall) {
    Paint(Shape<UInt>(w, h), l, t, r, y0, y1);
  } else {
    Paint(Shape<U128>(w, h), l, t, r, y0, y1);
  }
  AddChanged({static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)});
}

template <class Rows>
void TRasterCanvas::Paint(const Rows& shape, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t y0,
                          std::int64_t y1) {
  const std::uint32_t outline = PixelOf(Pen.Color), fill = PixelOf(Brush.Color);
  std::uint32_t* row = nullptr;
  const auto span = [&](Int from, Int to, std::uint32_t pixel) {  // clipped to the row
    from = std::max<Int>(from, 0);
    to = std::min<Int>(to, memory_.Width);
    for (Int x = from; x < to; ++x) row[x] = pixel;
  };
  Int above = shape.FirstInside(y0 - 1 - t);
  Int here = shape.FirstInside(y0 - t);
  for (Int y = y0; y < y1; ++y) {
    const Int below = shape.FirstInside(y + 1 - t);
    if (here != shape.None()) {
      row = memory_.Pixels + Index(0, static_cast<int>(y));
      // Rows are centred alike, so the pixels whose four neighbours are all
      // inside are those within this row's span less its ends and within
      // the spans above and below.
      const Int inner = std::max({here + 1, above, below});
      const Int spanFrom = l + here, spanTo = r - here;
      const Int innerFrom = l + inner, innerTo = r - inner;
      if (innerFrom < innerTo) {
        span(spanFrom, innerFrom, outline);
        span(innerFrom, innerTo, fill);
        span(innerTo, spanTo, outline);
      } else {
        span(spanFrom, spanTo, outline);
      }
    }
    above = here;
    here = below;
  }
}

void TRasterCanvas::AddChanged(const TPixelRect& rect) {
  drawn_ = drawn_.Left >= drawn_.Right ? rect
                                       : TPixelRect{std::min(drawn_.Left, rect.Left), std::min(drawn_.Top, rect.Top),
                                                    std::max(drawn_.Right, rect.Right),
                                                    std::max(drawn_.Bottom, rect.Bottom)};
  for (std::size_t i = 0; i < changedCount_; ++i) {
    const TPixelRect& known = changed_[i];
    if (rect.Left >= known.Left && rect.Top >= known.Top && rect.Right <= known.Right && rect.Bottom <= known.Bottom) {
      return;  // already to be shown: an erase and a show of the same place
    }
  }
  if (changedCount_ == changed_.size()) {
    TPixelRect all = changed_[0];
    for (const TPixelRect& other : changed_) {
      all = {std::min(all.Left, other.Left), std::min(all.Top, other.Top), std::max(all.Right, other.Right),
             std::max(all.Bottom, other.Bottom)};
    }
    changed_[0] = all;
    changedCount_ = 1;
  }
  changed_[changedCount_++] = rect;
}
