// Runs N ticks (the argument) against the raster canvas, for instruction
// counts under callgrind: run it with N and with 0 and divide the difference.
#include <cstdlib>

#include "headless_run.h"

int main(int argc, char** argv) {
  THeadlessRun run;
  run.Tick(argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0);
  return 0;
}
