#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>

#include "Unitmain.h"
#include "toolkit/raster_canvas.h"

// The program's ticks with no window: Form1 is a form of the run's own whose
// canvas is a raster canvas (by default of the window's designed size, the
// client area where there is no frame), the generator starts afresh and the
// table is empty, as when the program starts. When the run ends the globals
// are as they were before it.
class THeadlessRun {
 public:
  THeadlessRun();
  THeadlessRun(int width, int height);
  THeadlessRun(const THeadlessRun&) = delete;
  THeadlessRun& operator=(const THeadlessRun&) = delete;
  ~THeadlessRun();

  // Runs `count` ticks; each starts with the canvas's changed rectangles
  // cleared, so afterwards they are what the last tick changed.
  void Tick(long count = 1);

  TForm1 Form;
  TRasterCanvas Canvas;

 private:
  TForm1* savedForm_;
  std::array<std::unique_ptr<Tline>, 11> savedLines_;
  std::uint8_t savedIndex_;
  std::mt19937 savedRandom_;
};
