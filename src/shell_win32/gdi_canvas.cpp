#include "shell_win32/gdi_canvas.h"

#include <algorithm>

COLORREF ColorRefOf(TColor color) {
  if (IsSystemColor(color)) return GetSysColor(SystemColorIndex(color));
  return static_cast<COLORREF>(color);  // the same 0x00BBGGRR layout
}

void TGdiCanvas::Ellipse(int left, int top, int right, int bottom) {
  // Minimised (or hidden with the application) nothing would be seen: the
  // ticks go on, and the window is painted afresh when it shows again.
  if (IsIconic(window_) || !IsWindowVisible(window_)) {
    waiting_ = 0;
    return;
  }
  if (waiting_ == pending_.size()) {
    // Refused for long: the client area is painted afresh (as a repaint
    // would), and drawing starts again from there.
    InvalidateRect(window_, nullptr, TRUE);
    waiting_ = 0;
  }
  pending_[waiting_++] = {left, top, right, bottom, ColorRefOf(Pen.Color), ColorRefOf(Brush.Color)};
  std::size_t drawn = 0;
  while (drawn < waiting_ && Draw(pending_[drawn])) ++drawn;
  std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(drawn),
            pending_.begin() + static_cast<std::ptrdiff_t>(waiting_), pending_.begin());
  waiting_ -= drawn;
}

bool TGdiCanvas::Draw(const TEllipse& ellipse) {
  HDC dc = GetDC(window_);
  if (dc == nullptr) return false;
  const HGDIOBJ pen = GetStockObject(DC_PEN), brush = GetStockObject(DC_BRUSH);
  const bool ready = pen != nullptr && brush != nullptr && SelectObject(dc, pen) != nullptr &&
                     SelectObject(dc, brush) != nullptr && SetDCPenColor(dc, ellipse.Pen) != CLR_INVALID &&
                     SetDCBrushColor(dc, ellipse.Brush) != CLR_INVALID;
  const bool drawn = ready && ::Ellipse(dc, ellipse.Left, ellipse.Top, ellipse.Right, ellipse.Bottom) != FALSE;
  ReleaseDC(window_, dc);
  return drawn;
}
