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
  if (dc_ == nullptr) {
    dc_ = GetDC(window_);
    selected_ = false;
    if (dc_ == nullptr) return false;
  }
  if (!selected_) {
    const HGDIOBJ pen = GetStockObject(DC_PEN), brush = GetStockObject(DC_BRUSH);
    selected_ = pen != nullptr && brush != nullptr && SelectObject(dc_, pen) != nullptr &&
                SelectObject(dc_, brush) != nullptr;
  }
  const bool drawn = selected_ && SetDCPenColor(dc_, ellipse.Pen) != CLR_INVALID &&
                     SetDCBrushColor(dc_, ellipse.Brush) != CLR_INVALID &&
                     ::Ellipse(dc_, ellipse.Left, ellipse.Top, ellipse.Right, ellipse.Bottom) != FALSE;
  if (!held_) Let();
  return drawn;
}

void TGdiCanvas::Let() {
  if (dc_ != nullptr) ReleaseDC(window_, dc_);
  dc_ = nullptr;
}
