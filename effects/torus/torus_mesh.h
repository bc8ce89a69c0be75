// The torus mesh: 32 steps around the main circle by 16 around the tube, one vertex and one
// four-cornered face per step pair. Building, sorting and drawing it are operations of
// CTorusEffect (torus_mesh.cpp); the pieces of the drawing that stand on their own are here.
#pragma once

#include <cstdint>

#include "effects/torus/vector.h"

constexpr int kTorusRings = 32;  // steps around the main circle
constexpr int kTorusSteps = 16;  // steps around the tube
constexpr int kTorusVertices = kTorusRings * kTorusSteps;
constexpr int kTorusFaces = kTorusVertices;

struct CFace {
  std::int32_t indices[4];  // corners c0, c1, c2, c3; the face is split along c1–c2
  CVector normal;           // of the projected corners c0, c1, c2; set only in the draw list
  CVector centre;           // model-space mean of the corners, or carried to the screen
};

struct FaceColour {
  unsigned char r;
  unsigned char g;
  unsigned char b;
};

// 0 to 127 from the depth component of a projected face's unit normal; 0 for a face whose
// corners give no direction.
int Brightness(CVector normal);
// The triangle c0, c1, c2 on the red-to-yellow ramp, c2, c3, c1 on the blue-to-magenta one.
FaceColour WarmColour(int brightness);
FaceColour ColdColour(int brightness);
// Negative when p0, p1, p2 run clockwise on the screen (x right, y down), which is how a face
// turned towards the viewer comes out; zero or positive faces are not drawn.
double ScreenWinding(CVector p0, CVector p1, CVector p2);
