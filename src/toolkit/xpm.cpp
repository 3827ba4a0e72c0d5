/*
 * Decodes in the order of the text: header, colour lines, pixel rows. The header fixes how many
 * lines there must be, the colour lines fill a table indexed by character, and the rows are looked
 * up in it. A mismatch throws, so no partial picture is returned.
 */
#include "toolkit/xpm.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

TBitmap DecodeXpm(std::span<const char* const> lines) {
  const auto fail = [](const char* what) { throw std::invalid_argument(std::string("XPM: ") + what); };
  int width = 0, height = 0, colours = 0, perPixel = 0;
  if (lines.empty() || std::sscanf(lines[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4) {
    fail("bad header");
  }
  if (width < 1 || height < 1 || width > 256 || height > 256 || perPixel != 1 || colours < 1 || colours > 256) {
    fail("unsupported size or format");
  }
  const auto paletteLines = static_cast<std::size_t>(colours), rows = static_cast<std::size_t>(height);
  // A 16 x 16 picture of 3 colours needs 1 + 3 + 16 = 20 lines; past this check the line indices
  // below stay in range.
  if (lines.size() != 1 + paletteLines + rows) fail("wrong number of lines");

  std::array<std::uint32_t, 256> palette{};
  // Tells a transparent colour, stored as 0, from a character that was never defined.
  std::array<bool, 256> known{};
  for (int i = 1; i <= colours; ++i) {
    const char* line = lines[static_cast<std::size_t>(i)];
    if (std::strlen(line) < 5 || std::strncmp(line + 1, " c ", 3) != 0) fail("bad colour line");
    // Unsigned, so a character above 127 does not become a negative index.
    const auto key = static_cast<unsigned char>(line[0]);
    const char* value = line + 4;
    unsigned rgb = 0;
    if (std::strcmp(value, "None") == 0) {
      palette[key] = 0;
    } else if (value[0] == '#' && std::strlen(value) == 7 && std::sscanf(value + 1, "%6x", &rgb) == 1) {
      palette[key] = 0xFF000000u | rgb;
    } else {
      fail("unsupported colour");
    }
    known[key] = true;
  }

  TBitmap bitmap{width, height, {}};
  bitmap.Pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const char* row = lines[1 + paletteLines + static_cast<std::size_t>(y)];
    if (std::strlen(row) != static_cast<std::size_t>(width)) fail("row of the wrong width");
    for (int x = 0; x < width; ++x) {
      const auto key = static_cast<unsigned char>(row[x]);
      if (!known[key]) fail("pixel of an unknown colour");
      bitmap.Pixels.push_back(palette[key]);
    }
  }
  return bitmap;
}
