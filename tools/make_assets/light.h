// The spot of light: brightest at (127, 127), dark from 124 pixels out.
#pragma once

#include "tools/make_assets/raster.h"

namespace assets {

Picture MakeLight();

}  // namespace assets
