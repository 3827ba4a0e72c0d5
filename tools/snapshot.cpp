// Writes the window's picture after N ticks, as the core draws it with no
// window, to a PPM file.  Usage: snapshot TICKS FILE.ppm
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "headless_run.h"
#include "toolkit/ppm.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TICKS FILE.ppm\n", argv[0]);
    return 2;
  }
  try {
    THeadlessRun run;
    run.Tick(std::strtol(argv[1], nullptr, 10));
    WritePpm(run.Canvas, argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "snapshot: %s\n", error.what());
    return 1;
  }
  return 0;
}
