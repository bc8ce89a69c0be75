// Sizes of the noise background's storage. Generating and drawing it are operations of
// CTorusEffect (noise.cpp): one row of random dots smoothed downwards by a single averaging pass
// with a small random lift, which brightens the texture from top to bottom.
#pragma once

constexpr int kNoiseRow = 321;     // the averaging pass's row length
constexpr int kNoiseSize = 78082;  // the seed row, an untouched row, and the filtered values
constexpr int kBackgroundWidth = 320;
constexpr int kBackgroundHeight = 200;
