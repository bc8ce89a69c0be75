#include "effects/torus/matrix.h"

#include <cmath>

namespace {

float Round(double value) {
  return static_cast<float>(value);
}

// The rotation in the plane of axes a and b that turns a towards b. The sine and cosine are rounded
// once, and the negated sine is the exact negation of the rounded one.
CMatrix Rotation(float angle, int a, int b) {
  const float c = Round(std::cos(double{angle}));
  const float s = Round(std::sin(double{angle}));
  CMatrix r = Identity();
  r.m[a][a] = c;
  r.m[a][b] = s;
  r.m[b][a] = -s;
  r.m[b][b] = c;
  return r;
}

}  // namespace

CMatrix Identity() {
  CMatrix r{};
  for (int i = 0; i < 4; ++i) {
    r.m[i][i] = 1.0F;
  }
  return r;
}

CMatrix Translation(float tx, float ty, float tz) {
  CMatrix r = Identity();
  r.m[3][0] = tx;
  r.m[3][1] = ty;
  r.m[3][2] = tz;
  return r;
}

CMatrix RotationX(float angle) {
  return Rotation(angle, 1, 2);
}

// z turns towards x, so (1, 0, 0) goes to (c, 0, −s).
CMatrix RotationY(float angle) {
  return Rotation(angle, 2, 0);
}

CMatrix RotationZ(float angle) {
  return Rotation(angle, 0, 1);
}

CVector Transform(const CMatrix& M, CVector v) {
  const double x = v.x;
  const double y = v.y;
  const double z = v.z;
  return CVector{Round(x * M.m[0][0] + y * M.m[1][0] + z * M.m[2][0] + M.m[3][0]),
                 Round(x * M.m[0][1] + y * M.m[1][1] + z * M.m[2][1] + M.m[3][1]),
                 Round(x * M.m[0][2] + y * M.m[1][2] + z * M.m[2][2] + M.m[3][2])};
}

CMatrix Multiply(const CMatrix& A, const CMatrix& B) {
  CMatrix r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0F;
      for (int k = 0; k < 4; ++k) {
        sum = Round(sum + double{A.m[i][k]} * B.m[k][j]);
      }
      r.m[i][j] = sum;
    }
  }
  return r;
}

CMatrix LookAt(CVector eye, CVector target, CVector up) {
  const CVector f = Normalize(Subtract(target, eye));
  const CVector side = Cross(up, f);
  const CVector s = Normalize(side);
  // Built from the unnormalised side vector.
  const CVector u = Normalize(Cross(f, side));
  CMatrix r = Identity();
  r.m[0][0] = -s.x;
  r.m[1][0] = -s.y;
  r.m[2][0] = -s.z;
  r.m[0][1] = u.x;
  r.m[1][1] = u.y;
  r.m[2][1] = u.z;
  r.m[0][2] = -f.x;
  r.m[1][2] = -f.y;
  r.m[2][2] = -f.z;
  r.m[3][0] = Dot(s, eye);
  r.m[3][1] = -Dot(u, eye);
  r.m[3][2] = Dot(f, eye);
  return r;
}

CMatrix Perspective(float fov, float aspect, float zNear, float zFar) {
  const double h = double{fov} * 0.5;
  const double t = std::sin(h) / std::cos(h);
  CMatrix r = Identity();
  r.m[0][0] = Round(1.0 / (t * aspect));
  r.m[1][1] = Round(1.0 / t);
  r.m[2][2] = Round(double{zFar} / (double{zNear} - zFar));
  r.m[2][3] = -1.0F;
  r.m[3][2] = Round(double{zNear} * zFar / (double{zNear} - zFar));
  r.m[3][3] = 0.0F;
  return r;
}
