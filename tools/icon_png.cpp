// Writes the program's icon at SIZE x SIZE pixels as a PNG file, for the
// desktop's icon theme: the XPM design as it is at its own size, scaled
// from it at any other (tools/icon_scale.h). Runs on the build machine.
// Usage: icon_png SIZE OUT.png
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/icon_scale.h"
#include "tools/png.h"
#include "toolkit/xpm.h"

#include "MAINICON.xpm"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: icon_png SIZE OUT.png\n");
    return 2;
  }
  try {
    char* end = nullptr;
    const long size = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || size < 1 || size > 1024) throw std::invalid_argument("not a size: " + std::string(argv[1]));
    const auto png = EncodePng(ScaleIcon(DecodeXpm(MAINICON_xpm), static_cast<int>(size)));
    std::ofstream file(argv[2], std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!file.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "icon_png: %s\n", error.what());
    return 1;
  }
  return 0;
}
