/*
 * Converts between 0xAARRGGBB pixels and PNG bytes through libpng's simplified API. Both
 * directions pass through a buffer of R, G, B, A bytes, which keeps the result independent of the
 * machine's byte order. A failed libpng call becomes an exception carrying the message libpng left
 * in the image.
 */
#include "tools/png.h"

#include <png.h>

#include <stdexcept>
#include <string>

std::vector<std::uint8_t> EncodePng(const TBitmap& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.Width);
  image.height = static_cast<png_uint_32>(picture.Height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(picture.Pixels.size() * 4);
  for (const std::uint32_t p : picture.Pixels) {
    // 0x80FF0000 becomes FF 00 00 80.
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
  }
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the size needed; the second call writes. A row stride of 0
  // means rows without padding.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("PNG: ") + image.message);
  }
  std::vector<std::uint8_t> bytes(size);
  if (png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("PNG: ") + image.message);
  }
  bytes.resize(size);
  return bytes;
}

TBitmap DecodePng(const std::vector<std::uint8_t>& bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    throw std::runtime_error(std::string("PNG: ") + image.message);
  }
  // Must come between the two reads: the first fills in the file's own format, and this asks the
  // second to convert to RGBA. PNG_IMAGE_SIZE depends on it as well.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    throw std::runtime_error(std::string("PNG: ") + image.message);
  }
  TBitmap picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    picture.Pixels.push_back(std::uint32_t{rgba[i + 3]} << 24 | std::uint32_t{rgba[i]} << 16 |
                             std::uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
  }
  return picture;
}
