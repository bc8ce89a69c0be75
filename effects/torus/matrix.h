// 4 × 4 float matrices for row vectors: a point (x, y, z, 1) is multiplied from the left, so the
// translation sits in row 3 and in A · B the transformation A acts first.
#pragma once

#include "effects/torus/vector.h"

struct CMatrix {
  float m[4][4];  // m[row][column]
};

CMatrix Identity();
CMatrix Translation(float tx, float ty, float tz);
CMatrix RotationX(float angle);
CMatrix RotationY(float angle);
CMatrix RotationZ(float angle);
// v carried through M as the point (x, y, z, 1); column 3 is never read and nothing is divided by
// w, so a caller that wants a perspective division does it itself.
CVector Transform(const CMatrix& M, CVector v);
// A · B, rounded to float after every term; the result may be stored over either argument.
CMatrix Multiply(const CMatrix& A, const CMatrix& B);
// Right-handed view matrix: the viewer looks down its own negative z axis.
CMatrix LookAt(CVector eye, CVector target, CVector up);
// fov is the full vertical angle of view in radians. Through Transform a point at view depth z
// comes out with third component (z·zFar + zNear·zFar) / (zNear − zFar).
CMatrix Perspective(float fov, float aspect, float zNear, float zFar);
