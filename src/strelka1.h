#pragma once

#include <cstdint>

#include "toolkit/canvas.h"
#include "toolkit/object.h"

// A hand: a red tip disc at a fixed radius from a black hub disc, turning
// about the hub. A growing angle turns it clockwise on screen (y grows down).
class Tline : public TObject {
 public:
  // Centres the hand in a width x height area, at angle 0, with a radius
  // drawn from 50 to 99.
  Tline(int width, int height);

  // Turns the hand by one step. The angle is never reduced to one turn.
  void Advance();

  // Mode 1 shows the hand; any other mode erases its tip into the
  // background and fills the hub black again, its one-pixel outline in the
  // background colour (the next shown draw makes it black again).
  void Draw(std::uint8_t mode, TCanvas& surface) const;

  double CenterX;
  double CenterY;
  double Angle;
  double AngleStep;
  double Radius;
};
