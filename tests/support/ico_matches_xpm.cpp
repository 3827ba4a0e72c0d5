// Reads a Windows icon file the way Windows does (directory, bitmap header,
// palette, 4-bit pixels bottom up, 1-bit mask) and compares every pixel's
// colour and every mask bit with the program's XPM picture.
// Usage: ico_matches_xpm ICON.ico; says what differs and exits 1.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "toolkit/xpm.h"

#include "MAINICON.xpm"

namespace {

std::uint32_t Read(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> ico{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const TBitmap xpm = DecodeXpm(MAINICON_xpm);
  int wrong = 0;
  const auto check = [&](bool ok, const char* what, long a, long b) {
    if (!ok && ++wrong <= 10) std::printf("%s: %ld, %ld\n", what, a, b);
  };
  try {
    check(Read(ico, 0, 2) == 0 && Read(ico, 2, 2) == 1 && Read(ico, 4, 2) == 1, "not an icon directory of one image",
          0, 0);
    check(ico.at(6) == 32 && ico.at(7) == 32, "directory size", ico.at(6), ico.at(7));
    const std::size_t image = Read(ico, 18, 4);
    check(Read(ico, 14, 4) + image == ico.size(), "image size and offset against the file's", Read(ico, 14, 4),
          static_cast<long>(ico.size()));
    const auto width = static_cast<int>(Read(ico, image + 4, 4)), height = static_cast<int>(Read(ico, image + 8, 4));
    const auto bits = static_cast<int>(Read(ico, image + 14, 2)), colours = static_cast<int>(Read(ico, image + 32, 4));
    check(width == xpm.Width && height == 2 * xpm.Height, "bitmap size", width, height);
    check(bits == 4 && colours == 16, "bits a pixel and palette size", bits, colours);
    const std::size_t palette = image + Read(ico, image, 4);
    const std::size_t pixels = palette + std::size_t{16} * 4, rowBytes = 32 / 2;
    const std::size_t mask = pixels + rowBytes * 32, maskRow = 4;
    check(mask + maskRow * 32 == ico.size(), "the file's end", static_cast<long>(mask + maskRow * 32),
          static_cast<long>(ico.size()));
    for (int y = 0; y < 32; ++y) {
      const auto row = static_cast<std::size_t>(31 - y);  // rows bottom up
      for (int x = 0; x < 32; ++x) {
        const std::uint8_t pair = ico.at(pixels + row * rowBytes + static_cast<std::size_t>(x / 2));
        const unsigned index = x % 2 == 0 ? pair >> 4 : pair & 0xFu;
        // Palette entries are blue, green, red, 0: read low byte first, 0xRRGGBB.
        const std::uint32_t rgb = Read(ico, palette + std::size_t{index} * 4, 3);
        const bool hidden = (ico.at(mask + row * maskRow + static_cast<std::size_t>(x / 8)) & (0x80u >> (x % 8))) != 0;
        const std::uint32_t want = xpm.Pixels[static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)];
        const bool transparent = (want >> 24) == 0;
        check(hidden == transparent, "mask bit at (x, y)", x, y);
        check(transparent || rgb == (want & 0xFFFFFF), "colour at (x, y)", x, y);
      }
    }
  } catch (const std::exception& error) {
    std::printf("the file ends early: %s\n", error.what());
    return 1;
  }
  if (wrong > 0) std::printf("%d differences from the XPM\n", wrong);
  return wrong > 0 ? 1 : 0;
}
