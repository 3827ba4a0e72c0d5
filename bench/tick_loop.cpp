// Runs N ticks (the argument) against the raster canvas, for instruction
// counts under callgrind: run it with N and with 0 and divide the difference.
#include <cstdlib>

#include "Unitmain.h"
#include "toolkit/raster_canvas.h"

int main(int argc, char** argv) {
  const long ticks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  TRasterCanvas canvas(477, 325);
  TForm1 form;
  form.Canvas = &canvas;
  Form1 = &form;
  for (long i = 0; i < ticks; ++i) {
    canvas.ClearChangedRects();
    form.Timer1Timer(&form.Timer1);
  }
  return 0;
}
