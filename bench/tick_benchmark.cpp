// One tick against the raster canvas: time, heap allocations and pixels
// changed (what a shell presents) per tick.
#include <benchmark/benchmark.h>

#include "headless_run.h"
#include "support/counting_new.h"
#include "toolkit/raster_canvas.h"

namespace {

void Tick(benchmark::State& state) {
  THeadlessRun run;
  run.Tick();  // the table is full from here on

  std::int64_t pixels = 0;
  const std::int64_t allocationsBefore = test_heap::Allocations();
  for (auto _ : state) {
    run.Tick();
    for (const TPixelRect& r : run.Canvas.ChangedRects()) {
      pixels += std::int64_t{r.Right - r.Left} * (r.Bottom - r.Top);
    }
  }
  const auto ticks = static_cast<double>(state.iterations());
  state.counters["allocations_per_tick"] = static_cast<double>(test_heap::Allocations() - allocationsBefore) / ticks;
  state.counters["presented_pixels_per_tick"] = static_cast<double>(pixels) / ticks;
  state.counters["window_pixels"] = static_cast<double>(run.Canvas.Width()) * run.Canvas.Height();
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
