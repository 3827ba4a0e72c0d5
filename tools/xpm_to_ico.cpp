// Writes the program's icon as a Windows .ico (32 x 32, 16 colours) from the
// XPM picture that is its one source. Runs on the build machine.
// Usage: xpm_to_ico OUT.ico
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolkit/xpm.h"

#include "MAINICON.xpm"

namespace {

// The 16-colour palette, 0xRRGGBB, in its usual order.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}

std::uint8_t PaletteIndex(std::uint32_t argb) {
  if ((argb >> 24) == 0) return 0;  // transparent: the mask hides it
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    if (kPalette[i] == (argb & 0xFFFFFFu)) return static_cast<std::uint8_t>(i);
  }
  throw std::invalid_argument("the icon uses a colour outside the 16-colour palette");
}

std::vector<std::uint8_t> Ico(const TBitmap& picture) {
  if (picture.Width != 32 || picture.Height != 32) throw std::invalid_argument("the icon must be 32 x 32");
  constexpr std::uint32_t kPixels = 32 * 32 / 2, kMask = 32 * 4, kImage = 40 + 16 * 4 + kPixels + kMask;
  std::vector<std::uint8_t> out;
  Put16(out, 0), Put16(out, 1), Put16(out, 1);  // icon directory, one image
  out.insert(out.end(), {32, 32, 16, 0});
  Put16(out, 1), Put16(out, 4), Put32(out, kImage), Put32(out, 22);
  Put32(out, 40), Put32(out, 32), Put32(out, 64);  // header; height counts picture and mask
  Put16(out, 1), Put16(out, 4), Put32(out, 0), Put32(out, kPixels + kMask);
  Put32(out, 0), Put32(out, 0), Put32(out, 16), Put32(out, 0);
  for (const std::uint32_t rgb : kPalette) {
    out.insert(out.end(), {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                           static_cast<std::uint8_t>(rgb >> 16), 0});
  }
  const auto pixel = [&](int x, int y) { return picture.Pixels[static_cast<std::size_t>(y) * 32 + static_cast<std::size_t>(x)]; };
  for (int y = 31; y >= 0; --y) {  // rows bottom up
    for (int x = 0; x < 32; x += 2) {
      out.push_back(static_cast<std::uint8_t>(PaletteIndex(pixel(x, y)) << 4 | PaletteIndex(pixel(x + 1, y))));
    }
  }
  for (int y = 31; y >= 0; --y) {
    for (int x = 0; x < 32; x += 8) {
      std::uint8_t bits = 0;
      for (int i = 0; i < 8; ++i) {
        if ((pixel(x + i, y) >> 24) == 0) bits = static_cast<std::uint8_t>(bits | 0x80u >> i);
      }
      out.push_back(bits);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xpm_to_ico OUT.ico\n");
    return 2;
  }
  try {
    const std::vector<std::uint8_t> ico = Ico(DecodeXpm(MAINICON_xpm));
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    if (!file.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "xpm_to_ico: %s\n", error.what());
    return 1;
  }
  return 0;
}
