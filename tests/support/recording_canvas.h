/*
 * Offers a canvas that draws nothing and lists its Ellipse calls in order, as values a test can
 * compare.
 */
#pragma once

#include <ostream>
#include <vector>

#include "toolkit/canvas.h"

struct Rect {
  int Left, Top, Right, Bottom;
  bool operator==(const Rect&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
  return out << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

// A canvas that keeps each ellipse with the colours in force when it came.
struct TRecordedEllipse {
  TColor Pen;
  TColor Brush;
  int Left, Top, Right, Bottom;
  bool operator==(const TRecordedEllipse&) const = default;
  Rect Bounds() const { return {Left, Top, Right, Bottom}; }
};

class TRecordingCanvas final : public TCanvas {
 public:
  void Ellipse(int left, int top, int right, int bottom) override {
    // The colours are copied now, because the caller may change Pen and Brush before the next
    // call.
    Calls.push_back({Pen.Color, Brush.Color, left, top, right, bottom});
  }
  std::vector<TRecordedEllipse> Calls;
};
