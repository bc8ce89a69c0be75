#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "effects/torus/torus_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "tests/support/write_log_display.h"

namespace {

class TorusMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
    // Value-initialised: every face has corners 0, 0, 0, 0 and every projected point is the origin.
    effect = std::make_unique<CTorusEffect>();
  }

  std::unique_ptr<CTorusEffect> effect;
};

void ExpectNear(CVector actual, CVector expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(TorusMeshTest, VerticesFallShortOfWholeHalfTurns) {
  effect->BuildMesh();
  EXPECT_EQ(effect->vertices[0].x, 88.0F);
  EXPECT_EQ(effect->vertices[0].y, 0.0F);
  EXPECT_EQ(effect->vertices[0].z, 0.0F);
  ExpectNear(effect->vertices[4], CVector{64.0011F, 24, 0}, 1e-4F);
  ExpectNear(effect->vertices[8], CVector{40, 0.0022F, 0}, 1e-4F);
  ExpectNear(effect->vertices[256], CVector{-88, 0, 0.0082F}, 1e-4F);
  for (const CVector& v : effect->vertices) {
    const double fromAxis = std::hypot(double{v.x}, double{v.z});
    EXPECT_TRUE(fromAxis > 39.99 && fromAxis < 88.01 && std::fabs(v.y) <= 24.0F);
  }
}

TEST_F(TorusMeshTest, FacesCloseTheSurface) {
  effect->BuildMesh();
  struct Case {
    int face;
    int corners[4];
  };
  for (const Case& c : {Case{0, {1, 0, 17, 16}}, Case{15, {0, 15, 16, 31}},
                        Case{511, {496, 511, 0, 15}}, Case{17, {18, 17, 34, 33}}}) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(effect->faces[c.face].indices[k], c.corners[k]) << "face " << c.face;
    }
  }
  ExpectNear(effect->faces[0].centre, CVector{86.2500F, 4.5921F, 8.4946F}, 1e-4F);
  // Every vertex is a corner of exactly four faces.
  int uses[kTorusVertices] = {};
  for (const CFace& face : effect->faces) {
    for (const std::int32_t index : face.indices) {
      ++uses[index];
    }
  }
  for (const int n : uses) {
    EXPECT_EQ(n, 4);
  }
}

TEST_F(TorusMeshTest, SortFacesOrdersFarFirstWithItsOwnTieOrder) {
  struct Case {
    std::vector<float> keys;
    std::vector<int> order;  // entry numbers from 1, as they come out
  };
  const Case cases[] = {
      {{2, 7, 7, 1, 5}, {2, 3, 5, 1, 4}},
      {{3, 3, 3}, {2, 1, 3}},
      {{5, 1, 5, 1}, {3, 1, 2, 4}},
      {{9}, {1}},
      {{1, 2}, {2, 1}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.keys.size());
    for (int e = 0; e < n; ++e) {
      effect->drawList[e].indices[0] = e + 1;
      effect->drawList[e].centre = CVector{0, 0, c.keys[e]};
    }
    effect->SortFaces(0, n - 1);
    std::vector<int> order;
    for (int e = 0; e < n; ++e) {
      order.push_back(effect->drawList[e].indices[0]);
      // Whole entries move: the key travels with its tag.
      EXPECT_EQ(effect->drawList[e].centre.z, c.keys[order.back() - 1]);
    }
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(TorusMeshTest, SortFacesOrdersAFullFrameOfKeys) {
  // Keys with many repeats, as the faces of one ring have.
  for (int e = 0; e < kTorusFaces; ++e) {
    effect->drawList[e].centre = CVector{0, 0, static_cast<float>((e * 37) % 23)};
  }
  effect->SortFaces(0, kTorusFaces - 1);
  for (int e = 1; e < kTorusFaces; ++e) {
    ASSERT_GE(effect->drawList[e - 1].centre.z, effect->drawList[e].centre.z) << "entry " << e;
  }
}

TEST_F(TorusMeshTest, BrightnessAndColours) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    CVector normal;
    int m;
    FaceColour warm;
    FaceColour cold;
  };
  const Case cases[] = {
      {{0, 0, 1}, 127, {255, 254, 0}, {254, 0, 255}},
      {{0, 0, -1}, 127, {255, 254, 0}, {254, 0, 255}},
      {{0.8660254F, 0, 0.5F}, 63, {191, 126, 0}, {126, 0, 191}},
      {{1, 0, 0}, 0, {128, 0, 0}, {0, 0, 128}},
      // Coinciding corners: the normal has no direction.
      {FaceNormal(CVector{1, 2, 3}, CVector{1, 2, 3}, CVector{1, 2, 3}),
       0,
       {128, 0, 0},
       {0, 0, 128}},
      {{nan, nan, nan}, 0, {128, 0, 0}, {0, 0, 128}},
  };
  for (const Case& c : cases) {
    const int m = Brightness(c.normal);
    EXPECT_EQ(m, c.m);
    const FaceColour warm = WarmColour(m);
    const FaceColour cold = ColdColour(m);
    EXPECT_TRUE(warm.r == c.warm.r && warm.g == c.warm.g && warm.b == c.warm.b) << "m " << m;
    EXPECT_TRUE(cold.r == c.cold.r && cold.g == c.cold.g && cold.b == c.cold.b) << "m " << m;
  }
}

TEST_F(TorusMeshTest, WindingSign) {
  EXPECT_EQ(ScreenWinding(CVector{0, 1, 0}, CVector{0, 0, 0}, CVector{1, 0, 0}), -1.0);
  EXPECT_EQ(ScreenWinding(CVector{1, 0, 0}, CVector{0, 0, 0}, CVector{0, 1, 0}), 1.0);
  EXPECT_EQ(ScreenWinding(CVector{0, 0, 0}, CVector{1, 1, 0}, CVector{2, 2, 0}), 0.0);
}

// Face n gets corners 4n + 1 to 4n + 4 at the given screen positions and depths, and a centre
// depth for the sort; with matrix the identity the centre is its own sort key.
void SetFace(CTorusEffect& effect, int n, const CVector (&corners)[4], float centreZ) {
  for (int k = 0; k < 4; ++k) {
    effect.faces[n].indices[k] = 4 * n + 1 + k;
    effect.projected[4 * n + 1 + k] = corners[k];
  }
  effect.faces[n].centre = CVector{0, 0, centreZ};
}

bool ColourAt(const WriteLogDisplay& display, int x, int y, FaceColour colour) {
  PixelWrite p{};
  return display.LastAt(x, y, p) && p.r == colour.r && p.g == colour.g && p.b == colour.b;
}

TEST_F(TorusMeshTest, DrawFacesCullsOnTheFirstTriangleAlone) {
  effect->matrix = Identity();
  // Clockwise on the screen: drawn, c0, c1, c2 warm and c2, c3, c1 cold, split along c1–c2.
  SetFace(*effect, 1, {{10, 20, 50}, {10, 10, 50}, {20, 20, 50}, {20, 10, 50}}, 5);
  // c0, c1, c2 counter-clockwise: skipped, though c2, c3, c1 alone would run clockwise.
  SetFace(*effect, 2, {{120, 10, 50}, {110, 10, 50}, {120, 20, 50}, {110, 20, 50}}, 5);
  WriteLogDisplay display;
  effect->DrawFaces(&display);

  EXPECT_TRUE(display.AllInsideFrame());
  EXPECT_TRUE(ColourAt(display, 12, 17, FaceColour{255, 254, 0}));  // one depth: m = 127
  EXPECT_TRUE(ColourAt(display, 17, 12, FaceColour{254, 0, 255}));
  for (const PixelWrite& p : display.writes) {
    EXPECT_TRUE(p.x >= 10 && p.x <= 20 && p.y >= 10 && p.y <= 20) << p.x << ", " << p.y;
  }
  // The draw list keeps the normal of every face, the skipped ones included.
  for (const CFace& face : effect->drawList) {
    if (face.indices[0] == 9) {
      EXPECT_EQ(face.normal.z, -1.0F);
    }
  }
}

TEST_F(TorusMeshTest, NearerCentreCoversTheFarther) {
  // Two faces over the same square: one facing the screen squarely (m = 127), one tilted so that
  // its normal's depth component is 0.5 (m = 63).
  const float rise = 10 * std::sqrt(3.0F);
  const CVector square[4] = {{50, 60, 80}, {50, 50, 80}, {60, 60, 80}, {60, 50, 80}};
  const CVector tilted[4] = {{50, 60, 80}, {50, 50, 80}, {60, 60, 80 + rise}, {60, 50, 80 + rise}};
  struct Case {
    float squareDepth;
    float tiltedDepth;
    FaceColour seen;
  };
  for (const Case& c : {Case{10, 100, {255, 254, 0}}, Case{100, 10, {191, 126, 0}}}) {
    effect = std::make_unique<CTorusEffect>();
    effect->matrix = Identity();
    SetFace(*effect, 1, square, c.squareDepth);
    SetFace(*effect, 2, tilted, c.tiltedDepth);
    WriteLogDisplay display;
    effect->DrawFaces(&display);
    EXPECT_TRUE(ColourAt(display, 52, 58, c.seen));
  }
}

TEST_F(TorusMeshTest, DrawFacesCarriesCentresThroughTheMatrix) {
  // The sort key is the centre after matrix, not the stored one: a mirror in z reverses who wins.
  effect->matrix = Identity();
  effect->matrix.m[2][2] = -1;
  const float rise = 10 * std::sqrt(3.0F);
  const CVector square[4] = {{50, 60, 80}, {50, 50, 80}, {60, 60, 80}, {60, 50, 80}};
  const CVector tilted[4] = {{50, 60, 80}, {50, 50, 80}, {60, 60, 80 + rise}, {60, 50, 80 + rise}};
  SetFace(*effect, 1, square, 10);
  SetFace(*effect, 2, tilted, 100);
  WriteLogDisplay display;
  effect->DrawFaces(&display);
  EXPECT_TRUE(ColourAt(display, 52, 58, FaceColour{191, 126, 0}));
}

}  // namespace
