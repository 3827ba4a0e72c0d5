/*
 * Writes a text header, then the pixels as red, green and blue bytes, one buffered row per write,
 * and tests the stream a single time at the end.
 */
#include "toolkit/ppm.h"

#include <fstream>
#include <stdexcept>
#include <vector>

void WritePpm(const TRasterCanvas& canvas, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << "P6\n" << canvas.Width() << ' ' << canvas.Height() << "\n255\n";
  std::vector<char> row(static_cast<std::size_t>(canvas.Width()) * 3);
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const std::uint32_t pixel = canvas.Pixel(x, y);  // 0x00RRGGBB
      const auto at = static_cast<std::size_t>(x) * 3;
      row[at] = static_cast<char>(pixel >> 16 & 0xFF);
      row[at + 1] = static_cast<char>(pixel >> 8 & 0xFF);
      row[at + 2] = static_cast<char>(pixel & 0xFF);
    }
    file.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  // A failed open or write leaves the stream in a failed state, so this one test after the flush
  // catches either.
  if (!file.flush()) throw std::runtime_error("Cannot write " + path);
}
