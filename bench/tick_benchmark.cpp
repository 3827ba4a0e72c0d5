// One tick against the raster canvas: time, heap allocations and pixels
// changed (what a shell presents) per tick.
#include <benchmark/benchmark.h>

#include "Unitmain.h"
#include "support/counting_new.h"
#include "toolkit/random.h"
#include "toolkit/raster_canvas.h"

namespace {

void Tick(benchmark::State& state) {
  TRasterCanvas canvas(477, 325);
  TForm1 form;
  form.Canvas = &canvas;
  Form1 = &form;
  RandomState = std::mt19937{};
  form.Timer1Timer(&form.Timer1);  // the table is full from here on

  std::int64_t pixels = 0;
  const std::int64_t allocationsBefore = test_heap::Allocations();
  for (auto _ : state) {
    canvas.ClearChangedRects();
    form.Timer1Timer(&form.Timer1);
    for (const TPixelRect& r : canvas.ChangedRects()) pixels += std::int64_t{r.Right - r.Left} * (r.Bottom - r.Top);
  }
  const auto ticks = static_cast<double>(state.iterations());
  state.counters["allocations_per_tick"] = static_cast<double>(test_heap::Allocations() - allocationsBefore) / ticks;
  state.counters["presented_pixels_per_tick"] = static_cast<double>(pixels) / ticks;
  state.counters["window_pixels"] = 477.0 * 325.0;
  Form1 = nullptr;
  Lines = {};
}
BENCHMARK(Tick);

void Ellipse(benchmark::State& state) {
  TRasterCanvas canvas(477, 325);
  canvas.Pen.Color = clBlack;
  canvas.Brush.Color = clRed;
  const int size = static_cast<int>(state.range(0));
  for (auto _ : state) canvas.Ellipse(100, 100, 100 + size, 100 + size);
}
BENCHMARK(Ellipse)->Arg(10)->Arg(20)->Arg(300);

}  // namespace

BENCHMARK_MAIN();
