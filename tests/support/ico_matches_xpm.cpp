// Reads a Windows icon file the way Windows does (the directory, then each
// image: a bitmap header, palette, pixels bottom up and the 1-bit mask, or a
// PNG) and checks it holds the program's icon at 16, 32, 48 and 256 pixels:
// the 32 x 32 in 16 colours with every pixel and mask bit as the XPM design
// has them, the others in 32-bit colour (the 256 as PNG) with every pixel
// as the design scaled, and mask bits set just where the pixel is clear.
// Usage: ico_matches_xpm ICON.ico; says what differs and exits 1.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/icon_scale.h"
#include "tools/png.h"
#include "toolkit/xpm.h"

#include "MAINICON.xpm"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Read(const Bytes& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

int wrong = 0;
void Check(bool ok, const std::string& what) {
  if (!ok && ++wrong <= 10) std::printf("%s\n", what.c_str());
}

std::string At(int size, int x, int y) {
  return std::to_string(size) + "x" + std::to_string(size) + " at " + std::to_string(x) + "," + std::to_string(y);
}

// A bitmap image: header, palette (4 bits a pixel) or none (32), pixels and
// mask rows bottom up, each row padded to 4 bytes.
void CheckBitmap(const Bytes& ico, std::size_t image, std::size_t length, const TBitmap& want, int bits) {
  const int size = want.Width;
  Check(Read(ico, image, 4) == 40, std::to_string(size) + ": not a bitmap header");
  Check(static_cast<int>(Read(ico, image + 4, 4)) == size && static_cast<int>(Read(ico, image + 8, 4)) == 2 * size,
        std::to_string(size) + ": bitmap size");
  Check(static_cast<int>(Read(ico, image + 14, 2)) == bits, std::to_string(size) + ": bits a pixel");
  const std::size_t palette = image + 40, colours = bits == 4 ? 16 : 0;
  const std::size_t pixels = palette + colours * 4;
  const std::size_t rowBytes = (static_cast<std::size_t>(size) * static_cast<std::size_t>(bits) / 8 + 3) / 4 * 4;
  const std::size_t maskRow = (static_cast<std::size_t>(size) + 31) / 32 * 4;
  const std::size_t mask = pixels + rowBytes * static_cast<std::size_t>(size);
  Check(mask + maskRow * static_cast<std::size_t>(size) == image + length, std::to_string(size) + ": the image's end");
  for (int y = 0; y < size; ++y) {
    const auto row = static_cast<std::size_t>(size - 1 - y);
    for (int x = 0; x < size; ++x) {
      std::uint32_t argb = 0;
      if (bits == 4) {
        const std::uint8_t pair = ico.at(pixels + row * rowBytes + static_cast<std::size_t>(x / 2));
        const unsigned index = x % 2 == 0 ? pair >> 4 : pair & 0xFu;
        argb = 0xFF000000u | Read(ico, palette + std::size_t{index} * 4, 3);  // blue, green, red: read low first
      } else {
        argb = Read(ico, pixels + row * rowBytes + static_cast<std::size_t>(x) * 4, 4);
      }
      const bool hidden = (ico.at(mask + row * maskRow + static_cast<std::size_t>(x / 8)) & (0x80u >> (x % 8))) != 0;
      const std::uint32_t expected =
          want.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)];
      const bool clear = (expected >> 24) == 0;
      Check(hidden == clear, "mask bit of " + At(size, x, y));
      if (bits == 4) {
        Check(clear || argb == expected, "colour of " + At(size, x, y));
      } else {
        Check(argb == expected, "pixel of " + At(size, x, y));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream file(argv[1], std::ios::binary);
  const Bytes ico{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const TBitmap design = DecodeXpm(MAINICON_xpm);
  try {
    Check(Read(ico, 0, 2) == 0 && Read(ico, 2, 2) == 1, "not an icon directory");
    const std::uint32_t count = Read(ico, 4, 2);
    Check(count == 4, "images: " + std::to_string(count) + ", not 4");
    std::size_t end = 6 + 16 * std::size_t{count};
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t entry = 6 + 16 * std::size_t{i};
      const int size = ico.at(entry) == 0 ? 256 : ico.at(entry);
      const auto bits = static_cast<int>(Read(ico, entry + 6, 2));
      const std::size_t length = Read(ico, entry + 8, 4), image = Read(ico, entry + 12, 4);
      Check(ico.at(entry + 1) == ico.at(entry), "image " + std::to_string(i) + " is not square");
      Check(image == end, "image " + std::to_string(i) + " does not follow the one before");
      end = image + length;
      const TBitmap want = size == 32 ? design : ScaleIcon(design, size);
      if (size == 256) {
        const TBitmap png = DecodePng(Bytes(ico.begin() + static_cast<std::ptrdiff_t>(image),
                                            ico.begin() + static_cast<std::ptrdiff_t>(image + length)));
        Check(png.Width == 256 && png.Height == 256 && png.Pixels == want.Pixels, "the 256 x 256 PNG's pixels");
      } else {
        Check((size == 32) == (bits == 4) && (bits == 4 || bits == 32), std::to_string(size) + ": " + std::to_string(bits) + " bits");
        CheckBitmap(ico, image, length, want, bits);
      }
      std::printf("%dx%d, %d bits, %zu bytes\n", size, size, bits, length);
    }
    Check(end == ico.size(), "the file's end");
  } catch (const std::exception& error) {
    std::printf("the file ends early: %s\n", error.what());
    return 1;
  }
  if (wrong > 0) std::printf("%d differences\n", wrong);
  return wrong > 0 ? 1 : 0;
}
