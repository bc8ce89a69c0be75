/*
 * Checks the torus effect from its arithmetic up to whole runs. A phase gives a pose, the pose a
 * model matrix, and the matrix the projected vertices, from which the winding of each face decides
 * whether it is drawn. The early tests hold these stages to fixed numbers or to a second
 * calculation, and the later ones compare pixels and presented surfaces. The tests share a fixture
 * that resets the platform, the headless host and the random generator before it makes a new
 * effect. Tests that draw call Init first, then DrawFrame, which leaves the matrix and projected
 * vertices behind for them to read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "display/display_two.h"
#include "effects/torus/torus_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/random.h"
#include "shell/window.h"
#include "tests/support/write_log_display.h"

namespace {

class TorusEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
    // The generator is reset before the effect is constructed, so every test begins from the same
    // random state.
    ResetRandom();
    effect = std::make_unique<CTorusEffect>();
  }

  std::unique_ptr<CTorusEffect> effect;
};

TEST_F(TorusEffectTest, PoseOfTheFirstTwoFrames) {
  struct Case {
    std::int32_t phase;
    TorusPose pose;
  };
  // The two phases lie 15000 apart. The tolerances are one unit in the last digit written here:
  // five decimals for the angles, four for the offsets.
  const Case cases[] = {
      {5000000, {2.50225F, 2.66517F, 1.80883F, -33.2135F, -17.2554F, 40.2386F}},
      {5015000, {2.49906F, 2.65936F, 1.80162F, -32.8007F, -17.7260F, 39.6951F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    const TorusPose pose = PoseAt(c.phase);
    EXPECT_NEAR(pose.ax, c.pose.ax, 1e-5F);
    EXPECT_NEAR(pose.ay, c.pose.ay, 1e-5F);
    EXPECT_NEAR(pose.az, c.pose.az, 1e-5F);
    EXPECT_NEAR(pose.tx, c.pose.tx, 1e-4F);
    EXPECT_NEAR(pose.ty, c.pose.ty, 1e-4F);
    EXPECT_NEAR(pose.tz, c.pose.tz, 1e-4F);
  }
}

TEST_F(TorusEffectTest, ModelTurnsAboutXThenYThenZThenMoves) {
  const TorusPose pose = PoseAt(5000000);
  const CVector p{10, -20, 30};
  // The innermost call acts first, so the point turns about X, then Y, then Z, and is moved last.
  // Turning in another order, or moving before turning, would generally land elsewhere.
  const CVector stepwise =
      Transform(Translation(pose.tx, pose.ty, pose.tz),
                Transform(RotationZ(pose.az),
                          Transform(RotationY(pose.ay), Transform(RotationX(pose.ax), p))));
  const CVector combined = Transform(ModelMatrix(pose), p);
  EXPECT_NEAR(combined.x, stepwise.x, 1e-4F);
  EXPECT_NEAR(combined.y, stepwise.y, 1e-4F);
  EXPECT_NEAR(combined.z, stepwise.z, 1e-4F);
}

TEST_F(TorusEffectTest, CameraAndProjectionPlacePointsOnTheFrame) {
  struct Case {
    CVector point;  // already moved by the model matrix
    float x, y, depth;
    bool checkXY;
  };
  // A point at the origin lands on the centre, 160, 100. Positive x goes to the left and positive
  // y up, each by 45.90 pixels for 50 units. A depth of 0 marks one that is not checked. The last
  // two points give depths of 31.06 and 367.74, close to the limits the next test sets for every
  // vertex.
  const Case cases[] = {
      {{0, 0, 0}, 160, 100, 199.40F, true}, {{50, 0, 0}, 114.10F, 100, 0, true},
      {{0, 50, 0}, 160, 54.10F, 0, true},   {{0, 0, -168}, 0, 0, 31.06F, false},
      {{0, 0, 168}, 0, 0, 367.74F, false},
  };
  for (int n = 0; n < 5; ++n) {
    effect->vertices[n] = cases[n].point;
  }
  // With the identity as model matrix, the points reach the camera exactly as the table gives
  // them.
  effect->ProjectVertices(Identity(), 160, 100);
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    const Case& c = cases[n];
    const CVector p = effect->projected[n];
    if (c.checkXY) {
      EXPECT_NEAR(p.x, c.x, 0.01F);
      EXPECT_NEAR(p.y, c.y, 0.01F);
    }
    if (c.depth != 0) {
      EXPECT_NEAR(p.z, c.depth, 0.01F);
    }
  }
}

TEST_F(TorusEffectTest, CombinedMatrixAgreesWithTheStepwiseVertices) {
  WriteLogDisplay display;
  effect->Init(&display);
  // One call leaves both results to compare: the combined matrix and the vertices that were
  // projected step by step.
  effect->DrawFrame(&display, 5000000);
  for (int n = 0; n < kTorusVertices; ++n) {
    const CVector q = Transform(effect->matrix, effect->vertices[n]);
    const CVector p = effect->projected[n];
    ASSERT_NEAR(q.z, p.z, 1e-3F) << "vertex " << n;
    // The combined matrix stops short of the perspective division, so it is done here with half
    // the frame's width and height as scales. The y term is subtracted because screen rows count
    // downwards.
    ASSERT_NEAR(160.0 * q.x / q.z + 160, p.x, 0.01) << "vertex " << n;
    ASSERT_NEAR(100 - 100.0 * q.y / q.z, p.y, 0.01) << "vertex " << n;
    // Depths within these limits are well above zero, so the division by depth stays sound.
    ASSERT_TRUE(p.z > 31 && p.z < 368);
  }
}

// Whether the face's outward side looks towards the camera, worked out in the scene without the
// screen: the outward direction runs from the tube's core to the face's centre.
bool FacesCamera(const CTorusEffect& effect, const CFace& face, std::int32_t phase) {
  double cx = 0;
  double cy = 0;
  double cz = 0;
  for (const std::int32_t index : face.indices) {
    cx += effect.vertices[index].x / 4.0;
    cy += effect.vertices[index].y / 4.0;
    cz += effect.vertices[index].z / 4.0;
  }
  // The tube's core is a circle of radius 64 about the y axis, at height 0. Stretching the
  // centre's horizontal direction to 64 gives the nearest core point: a centre at (80, 6, 0) has
  // its core at (64, 0, 0), and so faces outward along (16, 6, 0). A centre on the axis itself
  // would have no such direction.
  const double fromAxis = std::hypot(cx, cz);
  const CVector centre{static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(cz)};
  const CVector core{static_cast<float>(64 * cx / fromAxis), 0,
                     static_cast<float>(64 * cz / fromAxis)};
  const CMatrix toView =
      Multiply(ModelMatrix(PoseAt(phase)), LookAt({0, 0, -200}, {0, 0, 0}, {0, 1, 0}));
  // In view space minus c points from the face to the eye. A positive dot product with the outward
  // direction k to c means less than 90 degrees between them, so the face looks at the camera.
  const CVector c = Transform(toView, centre);
  const CVector k = Transform(toView, core);
  // The eye is the view's origin.
  return (double{c.x} - k.x) * -c.x + (double{c.y} - k.y) * -c.y + (double{c.z} - k.z) * -c.z > 0;
}

TEST_F(TorusEffectTest, DrawsTheFacesTurnedTowardsTheCamera) {
  WriteLogDisplay display;
  effect->Init(&display);
  // The third phase is 400 steps after the first, so a quite different pose is tried as well.
  for (const std::int32_t phase : {5000000, 5015000, 5000000 + 400 * 15000}) {
    SCOPED_TRACE(phase);
    effect->DrawFrame(&display, phase);
    int drawn = 0;
    int drawnFacing = 0;
    int skippedFacing = 0;
    for (const CFace& face : effect->drawList) {
      // A negative winding of the first three projected corners means drawn. It is worked out
      // again here from what DrawFrame left in projected, so it must follow that call.
      const bool isDrawn =
          ScreenWinding(effect->projected[face.indices[0]], effect->projected[face.indices[1]],
                        effect->projected[face.indices[2]]) < 0;
      const bool facing = FacesCamera(*effect, face, phase);
      drawn += isDrawn ? 1 : 0;
      drawnFacing += isDrawn && facing ? 1 : 0;
      skippedFacing += !isDrawn && facing ? 1 : 0;
    }
    EXPECT_GT(drawn, 180);
    EXPECT_LT(drawn, 280);
    // Faces on the silhouette may go either way.
    EXPECT_GT(drawnFacing, drawn * 9 / 10);
    // The faces left out may include some that look at the camera, but fewer than a tenth: with
    // 200 drawn, fewer than a tenth of the remaining ones.
    EXPECT_LT(skippedFacing, (kTorusFaces - drawn) / 10);
  }
}

TEST_F(TorusEffectTest, FrameIsBackgroundAndTorusInsideTheFrame) {
  WriteLogDisplay display;
  effect->Init(&display);
  EXPECT_TRUE(display.writes.empty());  // Init draws nothing
  effect->DrawFrame(&display, 5000000);
  EXPECT_TRUE(display.AllInsideFrame());
  // The first 64,000 writes are the background, green only.
  ASSERT_GT(display.writes.size(), 64000U);
  for (int i = 0; i < 64000; ++i) {
    // The background runs row by row from the top left, so write 321 is the pixel at (1, 1).
    const PixelWrite& p = display.writes[i];
    ASSERT_TRUE(p.r == 0 && p.b == 0 && p.x == i % 320 && p.y == i / 320);
  }
  // Then the faces: every one of them warm (blue 0, red 128 or more) or cold (green 0).
  for (std::size_t i = 64000; i < display.writes.size(); ++i) {
    const PixelWrite& p = display.writes[i];
    ASSERT_TRUE((p.b == 0 && p.r >= 128) || (p.g == 0 && p.b >= 128));
  }
}

// Whole frames on the program's own display, background and faces, against the same frames
// written pixel by pixel through the plain path; a mismatch names the pixel.
TEST_F(TorusEffectTest, ProgramDisplayDrawsWhatThePlainPathDraws) {
  auto tuned = std::make_unique<CDisplayTwo>();
  WriteLogDisplay plain;
  effect->Init(&plain);
  // The fixed seed gives the same eight extra phases on every run, so a mismatch can be repeated.
  std::mt19937 random(5);
  std::vector<std::int32_t> phases = {5000000, 5015000};
  for (int i = 0; i < 8; ++i) {
    // Each phase is a whole number of steps, 0 to 1699, after the first.
    phases.push_back(5000000 + 15000 * static_cast<std::int32_t>(random() % 1700));
  }
  for (const std::int32_t phase : phases) {
    // The log grows with every write, so the previous phase must be cleared away before this one
    // is drawn.
    plain.writes.clear();
    effect->DrawFrame(tuned.get(), phase);
    effect->DrawFrame(&plain, phase);
    std::vector<PixelWrite> last(320 * 200);
    for (const PixelWrite& p : plain.writes) {
      // Later writes replace earlier ones, as on a real frame, so a face covers the background
      // beneath it. The index relies on every write lying inside the frame.
      last[static_cast<std::size_t>(p.y * 320 + p.x)] = p;
    }
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        // The display's frame holds blue, green, red in that order.
        const unsigned char* got = tuned->frame[y][x];
        const PixelWrite& want = last[static_cast<std::size_t>(y * 320 + x)];
        ASSERT_TRUE(got[0] == want.b && got[1] == want.g && got[2] == want.r)
            << "phase " << phase << " pixel (" << x << ", " << y << "): rgb " << int{got[2]} << ","
            << int{got[1]} << "," << int{got[0]} << " where the plain path gives " << int{want.r}
            << "," << int{want.g} << "," << int{want.b};
      }
    }
  }
}

// The surfaces presented while Run runs, one per Update.
std::vector<std::vector<std::uint8_t>> RunAndCapture(CTorusEffect& effect, CWindow& window,
                                                     CDisplayTwo& display) {
  std::vector<std::vector<std::uint8_t>> frames;
  // The callback refers to the local list, so it is taken off again before the function returns.
  headless::OnPresent([&](const headless::Frame& frame) { frames.push_back(frame.indices); });
  EXPECT_TRUE(effect.Run(&window, &display, 1));
  headless::OnPresent(nullptr);
  return frames;
}

// The surface for one phase drawn directly.
std::vector<std::uint8_t> Rendered(CTorusEffect& effect, CDisplayTwo& display, std::int32_t phase) {
  effect.DrawFrame(&display, phase);
  // Update follows the drawing because the comparison is with surfaceBits, one byte for each of
  // the 640 by 400 pixels, and not with the frame drawn into.
  display.Update(nullptr);
  return std::vector<std::uint8_t>(display.surfaceBits, display.surfaceBits + 640 * 400);
}

TEST_F(TorusEffectTest, EveryRunStartsFromTheSamePoseAndStepsByFrame) {
  CWindow window("Ordinel", 640, 400);
  CDisplayTwo display;
  display.Create();
  effect->Init(&display);

  // Both runs are captured before Rendered draws on the same effect and display. The second would
  // differ if a run went on from the phase where the last one ended.
  const auto first = RunAndCapture(*effect, window, display);
  const auto second = RunAndCapture(*effect, window, display);
  // One second at one frame per 10 ms of virtual time, and the closing black frame.
  ASSERT_GT(first.size(), 50U);
  ASSERT_GT(second.size(), 50U);
  for (int k : {0, 1, 2, 30}) {
    SCOPED_TRACE(k);
    // Frame k must show the start phase plus k steps, however much time passed between frames.
    const auto expected = Rendered(*effect, display, kTorusStartPhase + k * kTorusPhaseStep);
    EXPECT_TRUE(first[k] == expected);
    EXPECT_TRUE(second[k] == expected);
  }
  // Two frames in a row must differ, or a picture that never moved could pass the comparisons
  // above.
  EXPECT_FALSE(first[0] == first[1]);
}

}  // namespace
