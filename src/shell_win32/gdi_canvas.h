#pragma once

#include <windows.h>

#include "toolkit/canvas.h"

// The window's canvas: draws straight onto its client area, outside any
// repaint, with the DC's stock pen and brush in the colours set.
class TGdiCanvas final : public TCanvas {
 public:
  explicit TGdiCanvas(HWND window) : window_(window) {}
  void Ellipse(int left, int top, int right, int bottom) override;

 private:
  HWND window_;
};

// A colour as GDI takes it; system colours are asked of the system.
COLORREF ColorRefOf(TColor color);
