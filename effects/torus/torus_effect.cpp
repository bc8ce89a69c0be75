#include "effects/torus/torus_effect.h"

#include <cmath>

#include "display/display_dispatch.h"
#include "effects/pi.h"
#include "shell/run_protocol.h"

namespace {

constexpr unsigned char kNoiseAmplitude = 18;

// A fixed camera 200 in front of the origin, looking at it.
constexpr CVector kEye{0, 0, -200};
constexpr CVector kTarget{0, 0, 0};
constexpr CVector kUp{0, 1, 0};

// One radian of view, the frame's aspect 320 / 200, depths from 1 to 500.
constexpr float kFieldOfView = 1.0F;
constexpr float kAspect = 1.6F;
constexpr float kNear = 1.0F;
constexpr float kFar = 500.0F;

}  // namespace

TorusPose PoseAt(std::int32_t phase) {
  // Divisions in double: integer ones would freeze the angles between whole steps.
  const double p = phase;
  return TorusPose{static_cast<float>(std::cos(p / 2234117) * kPi + p / 1124548),
                   static_cast<float>(std::cos(p / 2614789) * kPi + p / 1345179),
                   static_cast<float>(std::cos(p / 2421376) * kPi + p / 1515713),
                   static_cast<float>(std::cos(p / 1266398) * 48),
                   static_cast<float>(std::sin(p / 1424781) * 48),
                   static_cast<float>(std::sin(p / 1912378) * 80)};
}

CMatrix ModelMatrix(const TorusPose& pose) {
  const CMatrix turned =
      Multiply(Multiply(RotationX(pose.ax), RotationY(pose.ay)), RotationZ(pose.az));
  return Multiply(turned, Translation(pose.tx, pose.ty, pose.tz));
}

void CTorusEffect::Init(CDisplay* display) {
  GenerateNoise(kNoiseAmplitude);
  CopyBackground(display);
  BuildMesh();
}

void CTorusEffect::ProjectVertices(const CMatrix& model, int centreX, int centreY) {
  // The vertices go through the three matrices one at a time; matrix collects their product for
  // the face centres.
  matrix = model;
  for (int n = 0; n < kTorusVertices; ++n) {
    projected[n] = Transform(matrix, vertices[n]);
  }
  const CMatrix view = LookAt(kEye, kTarget, kUp);
  matrix = Multiply(matrix, view);
  for (CVector& p : projected) {
    p = Transform(view, p);
  }
  const CMatrix projection = Perspective(kFieldOfView, kAspect, kNear, kFar);
  matrix = Multiply(matrix, projection);
  const double cx = centreX;
  const double cy = centreY;
  for (CVector& p : projected) {
    const CVector q = Transform(projection, p);
    // Every depth lies between about 31 and 368, so the division never meets zero. Screen y grows
    // downwards, scene y upwards.
    p = CVector{static_cast<float>(cx * q.x / q.z + cx), static_cast<float>(cy - cy * q.y / q.z),
                q.z};
  }
}

void CTorusEffect::DrawFrame(CDisplay* display, std::int32_t phase) {
  // The background covers the whole frame, last frame's torus included.
  WithDisplay(display, [&](auto* d) {
    DrawBackgroundOn(d);
    ProjectVertices(ModelMatrix(PoseAt(phase)), display->width / 2, display->height / 2);
    DrawFacesOn(d);
  });
}

void CTorusEffect::Start(CDisplay* /*display*/, const FrameClock& /*clock*/) {
  currentPhase = kTorusStartPhase;
}

void CTorusEffect::Draw(CDisplay* display, const FrameClock& /*clock*/) {
  DrawFrame(display, currentPhase);
}

void CTorusEffect::Step() {
  currentPhase += kTorusPhaseStep;
}

bool CTorusEffect::Run(CWindow* window, CDisplay* display, int seconds) {
  return RunAnimation(window, display, seconds, this);
}
