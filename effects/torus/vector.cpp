/*
 * Vector arithmetic behind the face shading: FaceNormal chains Subtract, Cross and Normalize, each
 * stage rounding to float before the next reads it.
 */
#include "effects/torus/vector.h"

#include <cmath>

namespace {

float Round(double value) {
  return static_cast<float>(value);
}

}  // namespace

CVector Normalize(CVector v) {
  const double x = v.x;
  const double y = v.y;
  const double z = v.z;
  // The length is stored as a float before it divides.
  const float length = Round(std::sqrt(x * x + y * y + z * z));
  return CVector{Round(x / length), Round(y / length), Round(z / length)};
}

CVector Subtract(CVector a, CVector b) {
  // Widening one operand is enough to make the whole subtraction run in double.
  return CVector{Round(double{a.x} - b.x), Round(double{a.y} - b.y), Round(double{a.z} - b.z)};
}

float Dot(CVector a, CVector b) {
  return Round(double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z);
}

CVector Cross(CVector a, CVector b) {
  return CVector{Round(double{a.y} * b.z - double{a.z} * b.y),
                 Round(double{a.z} * b.x - double{a.x} * b.z),
                 Round(double{a.x} * b.y - double{a.y} * b.x)};
}

CVector FaceNormal(CVector p0, CVector p1, CVector p2) {
  // Swapping p1 and p2 flips the sign; two equal corners give a zero cross product, hence 0 / 0 in
  // Normalize.
  return Normalize(Cross(Subtract(p1, p0), Subtract(p2, p0)));
}
