#include <gtest/gtest.h>

#include <cmath>

#include "effects/torus/matrix.h"
#include "effects/torus/vector.h"

namespace {

// 2^-24 and 2^-25: a quarter and an eighth of the float spacing just above 1.
const float kQuarterUlp = std::ldexp(1.0F, -25);
const float kHalfUlp = std::ldexp(1.0F, -24);
const float kOneUlpAbove1 = std::nextafter(1.0F, 2.0F);

void ExpectVector(CVector actual, CVector expected, float tolerance = 0.0F) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectMatrix(const CMatrix& actual, const CMatrix& expected) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(actual.m[r][c], expected.m[r][c]) << "element " << r << ", " << c;
    }
  }
}

CMatrix Sample() {
  CMatrix s;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      s.m[r][c] = 0.37F * static_cast<float>(r * 4 + c) - 2.5F;
    }
  }
  return s;
}

TEST(VectorTest, NormalizeAndFaceNormalInBothWindings) {
  ExpectVector(Normalize(CVector{3, 4, 0}), CVector{0.6F, 0.8F, 0});
  ExpectVector(Cross(CVector{1, 0, 0}, CVector{0, 1, 0}), CVector{0, 0, 1});
  ExpectVector(FaceNormal(CVector{0, 0, 0}, CVector{1, 0, 0}, CVector{0, 1, 0}), CVector{0, 0, 1});
  ExpectVector(FaceNormal(CVector{0, 0, 0}, CVector{0, 1, 0}, CVector{1, 0, 0}), CVector{0, 0, -1});
  // The corners need not sit at the origin, and the edge lengths do not matter.
  ExpectVector(FaceNormal(CVector{5, 5, 7}, CVector{5, 5, 9}, CVector{5, 8, 7}), CVector{-1, 0, 0});
}

TEST(VectorTest, DotSumsWiderThanFloat) {
  // In float, each 2^-24 added to 1 would be lost; summed wider they make one step.
  EXPECT_EQ(Dot(CVector{1, 1, 1}, CVector{1, kHalfUlp, kHalfUlp}), kOneUlpAbove1);
  EXPECT_EQ(Dot(CVector{1, 2, 3}, CVector{4, -5, 6}), 12.0F);
}

TEST(MatrixTest, IdentityAndTranslationProducts) {
  const CMatrix s = Sample();
  ExpectMatrix(Multiply(Identity(), s), s);
  ExpectMatrix(Multiply(s, Identity()), s);
  ExpectMatrix(Multiply(Translation(1, 2, 3), Translation(4, 5, 6)), Translation(5, 7, 9));
  ExpectVector(Transform(Translation(10, -20, 30), CVector{1, 2, 3}), CVector{11, -18, 33});
}

TEST(MatrixTest, RotationsCarryTheAxesAsDocumented) {
  const float a = 0.6F;
  const float c = static_cast<float>(std::cos(double{a}));
  const float s = static_cast<float>(std::sin(double{a}));
  struct Case {
    CMatrix rotation;
    CVector in;
    CVector out;
  };
  const Case cases[] = {
      {RotationX(a), {0, 1, 0}, {0, c, s}},  {RotationX(a), {0, 0, 1}, {0, -s, c}},
      {RotationY(a), {1, 0, 0}, {c, 0, -s}}, {RotationY(a), {0, 0, 1}, {s, 0, c}},
      {RotationZ(a), {1, 0, 0}, {c, s, 0}},  {RotationZ(a), {0, 1, 0}, {-s, c, 0}},
  };
  for (const Case& k : cases) {
    ExpectVector(Transform(k.rotation, k.in), k.out);
    // Exactly antisymmetric off the diagonal, and nothing in row 3 or column 3 but the 1.
    for (int r = 0; r < 4; ++r) {
      for (int col = 0; col < 4; ++col) {
        if (r != col) {
          EXPECT_EQ(k.rotation.m[r][col], -k.rotation.m[col][r]);
        }
      }
    }
    EXPECT_EQ(k.rotation.m[3][3], 1.0F);
  }
}

TEST(MatrixTest, ProductAppliesTheLeftMatrixFirst) {
  const float a = 0.7F;
  const float b = 1.1F;
  const CVector p{0, 1, 0};
  const CVector viaProduct = Transform(Multiply(RotationX(a), RotationY(b)), p);
  const CVector stepwise = Transform(RotationY(b), Transform(RotationX(a), p));
  ExpectVector(viaProduct, stepwise, 1e-6F);
  // The image of (0, cos a, sin a) under RotationY(b).
  ExpectVector(viaProduct,
               CVector{std::sin(a) * std::sin(b), std::cos(a), std::sin(a) * std::cos(b)}, 1e-6F);
  const CVector reversed = Transform(Multiply(RotationY(b), RotationX(a)), p);
  EXPECT_GT(std::fabs(reversed.x - viaProduct.x), 0.1F);
}

TEST(MatrixTest, MultiplyRoundsAfterEveryTerm) {
  // Row (1, 1, 1, 1) times column (1, 2^-25, 2^-25, 2^-25): each small term alone is lost against
  // 1, while summed once they would round up to the next float.
  CMatrix a{};
  CMatrix b{};
  for (int k = 0; k < 4; ++k) {
    a.m[0][k] = 1;
    b.m[k][0] = k == 0 ? 1.0F : kQuarterUlp;
  }
  EXPECT_EQ(Multiply(a, b).m[0][0], 1.0F);
}

TEST(MatrixTest, TransformSumsOnceAndIgnoresColumnThree) {
  CMatrix m = Identity();
  m.m[1][0] = kQuarterUlp;
  m.m[2][0] = kQuarterUlp;
  m.m[3][0] = kQuarterUlp;
  // 1 + 3 × 2^-25 rounded once is the next float above 1.
  EXPECT_EQ(Transform(m, CVector{1, 1, 1}).x, kOneUlpAbove1);

  const CMatrix s = Sample();
  CMatrix changed = s;
  changed.m[0][3] = 100;
  changed.m[1][3] = -7;
  changed.m[2][3] = 0;
  changed.m[3][3] = 42;
  const CVector v{1.5F, -2, 3.25F};
  ExpectVector(Transform(changed, v), Transform(s, v));
}

TEST(MatrixTest, LookAtForTheTorusCamera) {
  const CMatrix view = LookAt(CVector{0, 0, -200}, CVector{0, 0, 0}, CVector{0, 1, 0});
  CMatrix expected{};
  expected.m[0][0] = -1;
  expected.m[1][1] = 1;
  expected.m[2][2] = -1;
  expected.m[3][2] = -200;
  expected.m[3][3] = 1;
  ExpectMatrix(view, expected);
  // x is mirrored and the point in front of the eye gets a negative z.
  ExpectVector(Transform(view, CVector{3, 4, 5}), CVector{-3, 4, -205});
}

TEST(MatrixTest, LookAtFromAnOffAxisEyeIsOrthonormal) {
  const CVector eye{30, 40, -120};
  const CMatrix view = LookAt(eye, CVector{0, 0, 0}, CVector{0, 1, 0});
  // The eye lands on the origin and the target straight down the negative z axis.
  ExpectVector(Transform(view, eye), CVector{0, 0, 0}, 1e-4F);
  const CVector target = Transform(view, CVector{0, 0, 0});
  EXPECT_NEAR(target.x, 0, 1e-4F);
  EXPECT_NEAR(target.y, 0, 1e-4F);
  EXPECT_NEAR(target.z, -std::sqrt(30.0F * 30 + 40 * 40 + 120 * 120), 1e-3F);
}

TEST(MatrixTest, PerspectiveForTheTorusProjection) {
  const CMatrix p = Perspective(1, 1.6F, 1, 500);
  EXPECT_NEAR(p.m[0][0], 1.14405F, 1e-5F);
  EXPECT_NEAR(p.m[1][1], 1.83049F, 1e-5F);
  EXPECT_NEAR(p.m[2][2], -1.002004F, 1e-6F);
  EXPECT_EQ(p.m[3][2], p.m[2][2]);
  EXPECT_EQ(p.m[2][3], -1.0F);
  EXPECT_EQ(p.m[3][3], 0.0F);
  const int zeros[][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 2},
                          {1, 3}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
  for (const auto& [r, c] : zeros) {
    EXPECT_EQ(p.m[r][c], 0.0F) << "element " << r << ", " << c;
  }
  // A point at view depth z comes out with (z·far + near·far) / (near − far).
  EXPECT_NEAR(Transform(p, CVector{0, 0, -200}).z, (-200.0 * 500 + 500) / -499.0, 1e-4);
}

}  // namespace
