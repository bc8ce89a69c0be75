// Signed distances to shapes, positive inside, in pixels: the bevels, outlines and colour
// boundaries of the pictures are all cut from these, so relief and colour line up.
#pragma once

#include "tools/make_assets/raster.h"

namespace assets {

// From a mask drawn `scale` times finer than the result (inside where coverage >= 0.5): the
// signed distance at each result pixel's centre, in result pixels.
Field SignedDistance(const Field& fineMask, int scale);

// A rectangle with rounded corners around (cx, cy) with half sizes hw, hh.
double RoundedBox(double x, double y, double cx, double cy, double hw, double hh, double radius);
double Disc(double x, double y, double cx, double cy, double radius);
// A capsule: the segment from (ax, ay) to (bx, by) thickened by radius.
double Capsule(double x, double y, double ax, double ay, double bx, double by, double radius);

}  // namespace assets
