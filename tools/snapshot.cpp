// Writes the window's picture after N ticks, as the core draws it with no
// window, to a PPM file. The window's designed size unless sizes are given:
// WxH@K gives the client area the size W x H once K ticks have run (0: from
// the start), as a window the user resizes between ticks.
// Usage: snapshot TICKS FILE.ppm [WxH@K ...]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "headless_run.h"
#include "toolkit/ppm.h"

namespace {

long Number(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0) throw std::invalid_argument(std::string("not a count: ") + text);
  return value;
}

// "WxH@K" as K and the size.
std::pair<long, std::pair<int, int>> SizeChange(const std::string& text) {
  int width = 0, height = 0;
  long after = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%dx%d@%ld%c", &width, &height, &after, &end) != 3 || width < 0 || height < 0 ||
      after < 0) {
    throw std::invalid_argument("not a size change WxH@K: " + text);
  }
  return {after, {width, height}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TICKS FILE.ppm [WxH@K ...]\n", argv[0]);
    return 2;
  }
  try {
    const long ticks = Number(argv[1]);
    std::multimap<long, std::pair<int, int>> sizes;
    for (int i = 3; i < argc; ++i) sizes.insert(SizeChange(argv[i]));
    THeadlessRun run;
    long done = 0;
    for (const auto& [after, size] : sizes) {
      if (after > ticks) break;
      run.Tick(after - done);
      done = after;
      run.Canvas.Resize(size.first, size.second);
    }
    run.Tick(ticks - done);
    WritePpm(run.Canvas, argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "snapshot: %s\n", error.what());
    return 1;
  }
  return 0;
}
