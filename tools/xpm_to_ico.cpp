// Writes the program's Windows icon (.ico) from the XPM picture that is its
// one design: the 32 x 32 in 16 colours with its mask, as it is (what every
// Windows shows in a window's corner and on the taskbar at 96 dpi); 16 x 16
// and 48 x 48 scaled from it in 32-bit colour with alpha (small icons,
// Explorer's views, the taskbar at 144 dpi); 256 x 256 as PNG, as Windows
// keeps its largest icons. Runs on the build machine.
// Usage: xpm_to_ico OUT.ico
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/icon_scale.h"
#include "tools/png.h"
#include "toolkit/xpm.h"

#include "MAINICON.xpm"

namespace {

// The 16-colour palette, 0xRRGGBB, in its usual order.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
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

std::uint32_t At(const TBitmap& picture, int x, int y) {
  return picture.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) + static_cast<std::size_t>(x)];
}

// The AND mask: a bit set for each transparent pixel, rows bottom up, each
// padded to 32 bits.
void PutMask(Bytes& out, const TBitmap& picture) {
  for (int y = picture.Height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.Width; x += 32) {
      std::uint32_t bits = 0;
      for (int i = 0; i < 32 && x + i < picture.Width; ++i) {
        if ((At(picture, x + i, y) >> 24) == 0) bits |= 0x80000000u >> i;
      }
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
  }
}

void PutHeader(Bytes& out, const TBitmap& picture, unsigned bits, std::uint32_t colours, std::uint32_t size) {
  // The height counts the picture and its mask.
  Put32(out, 40), Put32(out, static_cast<std::uint32_t>(picture.Width)),
      Put32(out, static_cast<std::uint32_t>(2 * picture.Height));
  Put16(out, 1), Put16(out, bits), Put32(out, 0), Put32(out, size);
  Put32(out, 0), Put32(out, 0), Put32(out, colours), Put32(out, 0);
}

// The design as it is: 4 bits a pixel in the palette.
Bytes SixteenColours(const TBitmap& picture) {
  const auto rowBytes = static_cast<std::uint32_t>((picture.Width / 2 + 3) / 4 * 4);
  const auto maskBytes = static_cast<std::uint32_t>((picture.Width + 31) / 32 * 4);
  Bytes out;
  PutHeader(out, picture, 4, 16, (rowBytes + maskBytes) * static_cast<std::uint32_t>(picture.Height));
  for (const std::uint32_t rgb : kPalette) {
    out.insert(out.end(), {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                           static_cast<std::uint8_t>(rgb >> 16), 0});
  }
  for (int y = picture.Height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.Width; x += 2) {
      out.push_back(static_cast<std::uint8_t>(PaletteIndex(At(picture, x, y)) << 4 | PaletteIndex(At(picture, x + 1, y))));
    }
  }
  PutMask(out, picture);
  return out;
}

// 32 bits a pixel: blue, green, red, alpha.
Bytes TrueColour(const TBitmap& picture) {
  const auto maskBytes = static_cast<std::uint32_t>((picture.Width + 31) / 32 * 4);
  Bytes out;
  PutHeader(out, picture, 32, 0, (static_cast<std::uint32_t>(picture.Width) * 4 + maskBytes) * static_cast<std::uint32_t>(picture.Height));
  for (int y = picture.Height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.Width; ++x) Put32(out, At(picture, x, y));
  }
  PutMask(out, picture);
  return out;
}

struct Image {
  int Size;
  unsigned Bits;
  Bytes Data;
};

Bytes Ico(const TBitmap& design) {
  if (design.Width != 32 || design.Height != 32) throw std::invalid_argument("the icon must be 32 x 32");
  const std::vector<Image> images{{16, 32, TrueColour(ScaleIcon(design, 16))},
                                  {32, 4, SixteenColours(design)},
                                  {48, 32, TrueColour(ScaleIcon(design, 48))},
                                  {256, 32, EncodePng(ScaleIcon(design, 256))}};
  Bytes out;
  Put16(out, 0), Put16(out, 1), Put16(out, static_cast<unsigned>(images.size()));  // an icon directory
  auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const Image& image : images) {
    const auto side = static_cast<std::uint8_t>(image.Size == 256 ? 0 : image.Size);
    out.insert(out.end(), {side, side, static_cast<std::uint8_t>(image.Bits == 4 ? 16 : 0), 0});
    Put16(out, 1), Put16(out, image.Bits), Put32(out, static_cast<std::uint32_t>(image.Data.size())), Put32(out, offset);
    offset += static_cast<std::uint32_t>(image.Data.size());
  }
  for (const Image& image : images) out.insert(out.end(), image.Data.begin(), image.Data.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xpm_to_ico OUT.ico\n");
    return 2;
  }
  try {
    const Bytes ico = Ico(DecodeXpm(MAINICON_xpm));
    std::ofstream file(argv[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    if (!file.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "xpm_to_ico: %s\n", error.what());
    return 1;
  }
  return 0;
}
