/*
 * Swaps the program's global form, hand table, counter and generator for fresh ones while a run
 * lives. The destructor puts the saved ones back, so runs that overlap must end in reverse order
 * of their making.
 */
#include "headless_run.h"

#include "toolkit/random.h"

THeadlessRun::THeadlessRun() : THeadlessRun(0, 0) { Canvas.Resize(Form.Width, Form.Height); }

THeadlessRun::THeadlessRun(int width, int height)
    : Canvas(width, height),
      savedForm_(Form1),
      savedLines_(std::move(Lines)),
      savedIndex_(LineIndex),
      savedRandom_(RandomState) {
  Form.Canvas = &Canvas;
  Form1 = &Form;
  Lines = {};
  LineIndex = 0;
  RandomState = std::mt19937{};
}

THeadlessRun::~THeadlessRun() {
  Form1 = savedForm_;
  Lines = std::move(savedLines_);
  LineIndex = savedIndex_;
  RandomState = savedRandom_;
}

void THeadlessRun::Tick(long count) {
  for (long i = 0; i < count; ++i) {
    Canvas.ClearChangedRects();
    Form.Timer1Timer(&Form.Timer1);
  }
}
