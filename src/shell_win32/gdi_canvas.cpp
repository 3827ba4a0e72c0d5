#include "shell_win32/gdi_canvas.h"

COLORREF ColorRefOf(TColor color) {
  if (IsSystemColor(color)) return GetSysColor(SystemColorIndex(color));
  return static_cast<COLORREF>(color);  // the same 0x00BBGGRR layout
}

void TGdiCanvas::Ellipse(int left, int top, int right, int bottom) {
  // Minimised (or hidden with the application) nothing would be seen: the
  // ticks go on, and the window is painted afresh when it shows again.
  if (IsIconic(window_) || !IsWindowVisible(window_)) return;
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  SelectObject(dc, GetStockObject(DC_PEN));
  SelectObject(dc, GetStockObject(DC_BRUSH));
  SetDCPenColor(dc, ColorRefOf(Pen.Color));
  SetDCBrushColor(dc, ColorRefOf(Brush.Color));
  ::Ellipse(dc, left, top, right, bottom);
  ReleaseDC(window_, dc);
}
