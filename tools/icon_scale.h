#pragma once

#include "toolkit/xpm.h"

// The icon design at another size, by area: each new pixel is the mean of
// the design's pixels under it, each weighted by how much of the new pixel
// it covers, with colours weighted by their alpha (a transparent pixel adds
// no colour). Whole multiples of the size give each design pixel as a
// square; the one size gives the design as it is. Exact integer arithmetic:
// the same pixels on every machine.
TBitmap ScaleIcon(const TBitmap& design, int size);
