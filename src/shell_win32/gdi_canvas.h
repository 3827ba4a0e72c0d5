#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

#include "toolkit/canvas.h"

// The window's canvas: draws straight onto its client area, outside any
// repaint, with the DC's stock pen and brush in the colours set. Where the
// system refuses a part of a drawing (no DC to be had, a stock object, a
// colour), that ellipse and every later one wait, in order, and are drawn
// at the next one once the system lets them: nothing is drawn wrongly, and
// nothing is lost but what a repaint would take anyway.
class TGdiCanvas final : public TCanvas {
 public:
  explicit TGdiCanvas(HWND window) : window_(window) {}
  void Ellipse(int left, int top, int right, int bottom) override;

  // The window was painted afresh (shown again): what waits is gone with
  // the rest.
  void Forget() { waiting_ = 0; }

  // While one is alive, the drawings share one DC with the stock objects
  // selected once (a tick's ellipses), instead of a DC each.
  class THold {
   public:
    explicit THold(TGdiCanvas& canvas) : canvas_(canvas) { canvas_.held_ = true; }
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;
    ~THold() {
      canvas_.held_ = false;
      canvas_.Let();
    }

   private:
    TGdiCanvas& canvas_;
  };

 private:
  struct TEllipse {
    int Left, Top, Right, Bottom;
    COLORREF Pen, Brush;
  };
  bool Draw(const TEllipse& ellipse);
  void Let();

  HWND window_;
  bool held_ = false;
  HDC dc_ = nullptr;
  bool selected_ = false;  // the stock pen and brush in dc_
  // Kept without allocating; more than this is as good as a repaint.
  std::array<TEllipse, 64> pending_{};
  std::size_t waiting_ = 0;
};

// A colour as GDI takes it; system colours are asked of the system.
COLORREF ColorRefOf(TColor color);
