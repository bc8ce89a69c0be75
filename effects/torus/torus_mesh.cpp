#include <cmath>
#include <cstdlib>
#include <utility>

#include "display/display_dispatch.h"
#include "effects/pi.h"
#include "effects/torus/torus_effect.h"
#include "effects/torus/triangle.h"

namespace {

constexpr double kMainRadius = 64;
constexpr double kTubeRadius = 24;

int Truncate(float value) {
  return static_cast<int>(value);
}

}  // namespace

int Brightness(CVector normal) {
  const double scaled = double{normal.z} * 127;
  // Coinciding or collinear corners leave the normal without a direction (non-numbers).
  if (!std::isfinite(scaled)) {
    return 0;
  }
  return std::abs(static_cast<int>(scaled));
}

FaceColour WarmColour(int brightness) {
  return FaceColour{static_cast<unsigned char>(128 + brightness),
                    static_cast<unsigned char>(2 * brightness), 0};
}

FaceColour ColdColour(int brightness) {
  return FaceColour{static_cast<unsigned char>(2 * brightness), 0,
                    static_cast<unsigned char>(128 + brightness)};
}

double ScreenWinding(CVector p0, CVector p1, CVector p2) {
  // The negated depth component of (p1 − p0) × (p2 − p0).
  return (double{p0.x} - p1.x) * (double{p2.y} - p1.y) -
         (double{p0.y} - p1.y) * (double{p2.x} - p1.x);
}

void CTorusEffect::BuildMesh() {
  for (int i = 0; i < kTorusRings; ++i) {
    for (int j = 0; j < kTorusSteps; ++j) {
      // i/32 and j/16 of a turn; with pi as 3.1415 a half turn falls slightly short.
      const double theta = i * kPi * 2 * 0.03125;
      const double phi = j * kPi * 2 * 0.0625;
      const double r = std::cos(phi) * kTubeRadius + kMainRadius;
      vertices[i * kTorusSteps + j] = CVector{static_cast<float>(r * std::cos(theta)),
                                              static_cast<float>(std::sin(phi) * kTubeRadius),
                                              static_cast<float>(r * std::sin(theta))};
    }
  }
  for (int i = 0; i < kTorusRings; ++i) {
    for (int j = 0; j < kTorusSteps; ++j) {
      // The last ring joins ring 0 and the last tube step joins step 0: the surface is closed.
      const int nextI = (i + 1) % kTorusRings;
      const int nextJ = (j + 1) % kTorusSteps;
      CFace& face = faces[i * kTorusSteps + j];
      face.indices[0] = i * kTorusSteps + nextJ;
      face.indices[1] = i * kTorusSteps + j;
      face.indices[2] = nextI * kTorusSteps + nextJ;
      face.indices[3] = nextI * kTorusSteps + j;
      const CVector& v0 = vertices[face.indices[0]];
      const CVector& v1 = vertices[face.indices[1]];
      const CVector& v2 = vertices[face.indices[2]];
      const CVector& v3 = vertices[face.indices[3]];
      face.centre = CVector{static_cast<float>((double{v0.x} + v1.x + v2.x + v3.x) * 0.25),
                            static_cast<float>((double{v0.y} + v1.y + v2.y + v3.y) * 0.25),
                            static_cast<float>((double{v0.z} + v1.z + v2.z + v3.z) * 0.25)};
    }
  }
}

void CTorusEffect::DrawFaces(CDisplay* display) {
  WithDisplay(display, [&](auto* d) { DrawFacesOn(d); });
}

template <typename Display>
void CTorusEffect::DrawFacesOn(Display* display) {
  for (int n = 0; n < kTorusFaces; ++n) {
    for (int k = 0; k < 4; ++k) {
      drawList[n].indices[k] = faces[n].indices[k];
    }
    drawList[n].centre = Transform(matrix, faces[n].centre);
  }
  SortFaces(0, kTorusFaces - 1);

  // Far faces first, near ones over them: there is no depth buffer.
  for (CFace& face : drawList) {
    const CVector p0 = projected[face.indices[0]];
    const CVector p1 = projected[face.indices[1]];
    const CVector p2 = projected[face.indices[2]];
    const CVector p3 = projected[face.indices[3]];
    // Formed from pixel positions and depth: how squarely the projected face meets the screen.
    face.normal = FaceNormal(p0, p1, p2);
    const int m = Brightness(face.normal);
    if (ScreenWinding(p0, p1, p2) >= 0) {
      continue;  // turned away from the viewer, or seen edge-on
    }
    const int x0 = Truncate(p0.x);
    const int y0 = Truncate(p0.y);
    const int x1 = Truncate(p1.x);
    const int y1 = Truncate(p1.y);
    const int x2 = Truncate(p2.x);
    const int y2 = Truncate(p2.y);
    const int x3 = Truncate(p3.x);
    const int y3 = Truncate(p3.y);
    const FaceColour warm = WarmColour(m);
    const FaceColour cold = ColdColour(m);
    FillTriangleOn(display, x0, y0, x1, y1, x2, y2, warm.r, warm.g, warm.b);
    FillTriangleOn(display, x2, y2, x3, y3, x1, y1, cold.r, cold.g, cold.b);
  }
}

template void CTorusEffect::DrawFacesOn(CDisplay*);
template void CTorusEffect::DrawFacesOn(CDisplayTwo*);

void CTorusEffect::SortFaces(int lo, int hi) {
  // Equal keys end up in an order that follows from exactly these steps, and it shows in the
  // picture where faces overlap: the loop stops as soon as j ≤ i.
  const float pivot = drawList[(lo + hi) / 2].centre.z;
  int i = lo;
  int j = hi;
  if (hi > lo) {
    do {
      while (drawList[i].centre.z > pivot) {
        ++i;
      }
      while (drawList[j].centre.z < pivot) {
        --j;
      }
      if (j >= i) {
        std::swap(drawList[i], drawList[j]);
        ++i;
        --j;
      }
    } while (j > i);
  }
  // j may reach lo − 1, which is why the bounds are signed.
  if (j > lo) {
    SortFaces(lo, j);
  }
  if (i < hi) {
    SortFaces(i, hi);
  }
}
