#pragma once

#include "toolkit/color.h"

struct TPen {
  TColor Color = clBlack;
};

struct TBrush {
  TColor Color = clBlack;
};

// A drawing surface. Pen and brush colours stay as last set; Ellipse draws
// the ellipse inscribed in the rectangle, outlined in the pen colour (solid,
// one pixel wide, copy mode) and filled with the brush colour.
class TCanvas {
 public:
  TPen Pen;
  TBrush Brush;

  virtual void Ellipse(int left, int top, int right, int bottom) = 0;

 protected:
  TCanvas() = default;
  TCanvas(const TCanvas&) = default;
  TCanvas& operator=(const TCanvas&) = default;
  ~TCanvas() = default;
};
