// A flat-shaded torus tumbling and drifting in front of a still green noise background. The motion
// comes from a phase advanced once per frame, not from the clock.
#pragma once

#include <cstdint>

#include "display/display.h"
#include "effects/torus/matrix.h"
#include "effects/torus/noise.h"
#include "effects/torus/torus_mesh.h"
#include "effects/torus/vector.h"
#include "shell/animation.h"
#include "shell/window.h"

// Run draws frame k at phase kTorusStartPhase + k × kTorusPhaseStep.
constexpr std::int32_t kTorusStartPhase = 5000000;
constexpr std::int32_t kTorusPhaseStep = 15000;

// The model's angles in radians, turned about x, then y, then z, and its offset.
struct TorusPose {
  float ax;
  float ay;
  float az;
  float tx;
  float ty;
  float tz;
};

TorusPose PoseAt(std::int32_t phase);
CMatrix ModelMatrix(const TorusPose& pose);

class CTorusEffect final : public CAnimation {
 public:
  // Builds the background and the mesh; draws nothing.
  void Init(CDisplay* display);
  bool Run(CWindow* window, CDisplay* display, int seconds);
  // From kTorusStartPhase, kTorusPhaseStep a frame: advanced per frame, not per millisecond, so
  // the torus turns faster on a faster machine.
  void Start(CDisplay* display, const FrameClock& clock) override;
  void Draw(CDisplay* display, const FrameClock& clock) override;
  void Step() override;

  // Draws the whole frame for one animation phase: the background, then the torus posed from it.
  // Run draws frame k at kTorusStartPhase + k × kTorusPhaseStep; any other phase works the same.
  void DrawFrame(CDisplay* display, std::int32_t phase);
  // Carries every vertex through the model matrix, the camera and the projection to pixel x, pixel
  // y and depth in projected, leaving the product of the three matrices in matrix. (centreX,
  // centreY) is the frame's centre.
  void ProjectVertices(const CMatrix& model, int centreX, int centreY);

  // Noise background (noise.cpp). amplitude must be at least 1.
  void GenerateNoise(unsigned char amplitude);
  void CopyBackground(CDisplay* display);
  void DrawBackground(CDisplay* display);
  // DrawBackground for a display of a known type (CDisplay or CDisplayTwo).
  template <typename Display>
  void DrawBackgroundOn(Display* display);

  // Mesh (torus_mesh.cpp).
  void BuildMesh();
  // Needs matrix and projected set for the frame.
  void DrawFaces(CDisplay* display);
  // DrawFaces for a display of a known type (CDisplay or CDisplayTwo).
  template <typename Display>
  void DrawFacesOn(Display* display);
  // Sorts drawList[lo] to drawList[hi] by centre depth, farthest first.
  void SortFaces(int lo, int hi);

  std::int32_t currentPhase = kTorusStartPhase;  // of the frame Draw draws next
  CMatrix matrix;
  CFace faces[kTorusFaces];
  CFace drawList[kTorusFaces];
  CVector vertices[kTorusVertices];
  CVector projected[kTorusVertices];
  unsigned char noise[kNoiseSize];
  unsigned char background[kBackgroundWidth * kBackgroundHeight];
};
