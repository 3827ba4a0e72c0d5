#pragma once

#include <string>

#include "toolkit/raster_canvas.h"

// Writes the canvas's picture to `path` as a binary PPM (P6, 8 bits a
// channel): a format with no library behind it, which every image tool
// reads. Throws std::runtime_error if the file cannot be written.
void WritePpm(const TRasterCanvas& canvas, const std::string& path);
