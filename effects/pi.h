// The demo's π. Its formulas take π as 3.1415, and the pictures depend on it: a half turn falls
// slightly short. (The tunnel's angle table alone uses the full value.)
#pragma once

constexpr double kPi = 3.1415;

constexpr double Radians(double degrees) {
  return degrees * kPi / 180.0;
}
