#include "strelka1.h"

#include <climits>
#include <cmath>

#include "toolkit/random.h"

namespace {

// Nearest integer, halfway cases to the even one, whatever rounding mode the
// process is in. Values beyond the int range saturate: such a rectangle is
// off every surface anyway.
int Round(long double value) {
  if (!(value > INT_MIN - 0.5L && value < INT_MAX + 0.5L)) return value > 0 ? INT_MAX : INT_MIN;
  const long double below = std::floor(value);
  const long double fraction = value - below;  // exact
  long double result = below;
  if (fraction > 0.5L || (fraction == 0.5L && std::fmod(below, 2.0L) != 0)) result += 1;
  return static_cast<int>(result);
}

}  // namespace

Tline::Tline(int width, int height)
    // Whole numbers: the division truncates toward zero on purpose.
    : CenterX(width / 2),   // NOLINT(bugprone-integer-division)
      CenterY(height / 2),  // NOLINT(bugprone-integer-division)
      Angle(0),
      AngleStep(0.1),
      Radius(50 + Random(50)) {}

void Tline::Advance() { Angle += AngleStep; }

void Tline::Draw(std::uint8_t mode, TCanvas& surface) const {
  // Extended-precision intermediates (where long double has them), stored
  // as double; the rectangle is worked out from the stored values.
  const auto px = static_cast<double>(std::cos(static_cast<long double>(Angle)) * Radius + CenterX);
  const auto py = static_cast<double>(std::sin(static_cast<long double>(Angle)) * Radius + CenterY);

  if (mode == 1) {
    surface.Brush.Color = clRed;
    surface.Pen.Color = clBlack;
  } else {
    surface.Pen.Color = clBtnFace;
    surface.Brush.Color = clBtnFace;
  }
  surface.Ellipse(Round(px - 5.0L), Round(py - 5.0L), Round(px + 5.0L), Round(py + 5.0L));

  surface.Brush.Color = clBlack;
  surface.Ellipse(Round(CenterX - 10.0L), Round(CenterY - 10.0L), Round(CenterX + 10.0L),
                  Round(CenterY + 10.0L));
}
