#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/xpm.h"

// The picture as a PNG file's bytes: 8-bit RGBA, no time or text chunks, so
// that one picture always gives the same bytes. Throws std::runtime_error
// when libpng fails.
std::vector<std::uint8_t> EncodePng(const TBitmap& picture);

// A PNG file's picture, 0xAARRGGBB a pixel. Throws std::runtime_error when
// the bytes are not a PNG libpng can read.
TBitmap DecodePng(const std::vector<std::uint8_t>& bytes);
