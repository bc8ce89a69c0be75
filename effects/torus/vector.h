// Three floats standing for a point or a direction, and the operations on them. Each operation
// works in double and rounds to float where a component is stored.
#pragma once

struct CVector {
  float x;
  float y;
  float z;
};

// Unit vector in the direction of v; a zero vector gives non-numbers, which callers must allow for.
CVector Normalize(CVector v);
CVector Subtract(CVector a, CVector b);
float Dot(CVector a, CVector b);
CVector Cross(CVector a, CVector b);
// Unit normal of the triangle p0, p1, p2: (p1 − p0) × (p2 − p0), normalised.
CVector FaceNormal(CVector p0, CVector p1, CVector p2);
