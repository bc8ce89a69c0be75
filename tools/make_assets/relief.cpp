#include "tools/make_assets/relief.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/make_assets/distance.h"

namespace assets {
namespace {

constexpr double kFloor = 16;        // the tread plate's base level
constexpr double kStripRise = 26;    // bars above and below the panel
constexpr double kPlateRise = 44;    // the central panel
constexpr double kPillow = 14;       // the panel's face bulges a little towards its middle
constexpr double kLetterRise = 100;  // the name, above the panel's face
constexpr double kLetterBevel = 9;   // wider than half a stroke: letters chiselled to a ridge
constexpr double kRivetRise = 26;
constexpr double kCarveDepth = 16;
constexpr double kGrooveDepth = 10;

// A rounded bevel: 0 outside, rising over `width` pixels to 1, flat after.
double Bevel(double distance, double width) {
  const double t = Clamp01(distance / width);
  return 1.0 - (1.0 - t) * (1.0 - t);
}

struct Point {
  double x, y;
};

constexpr std::array<Point, 4> kPlateRivets{{{36, 56}, {284, 56}, {36, 144}, {284, 144}}};
constexpr std::array<Point, 4> kStripRivets{{{22, 21}, {298, 21}, {22, 179}, {298, 179}}};

double PlateDistance(double x, double y) {
  return RoundedBox(x, y, 160, 100, 140, 58, 12);
}

double StripDistance(double x, double y) {
  return std::max(RoundedBox(x, y, 160, 21, 152, 13, 7), RoundedBox(x, y, 160, 179, 152, 13, 7));
}

// The grille of slots in the upper bar.
double SlotDistance(double x, double y) {
  double best = -1e9;
  for (int i = 0; i < 9; ++i) {
    const double cx = 160 + (i - 4) * 27.0;
    best = std::max(best, Capsule(x, y, cx - 8, 21, cx + 8, 21, 3.2));
  }
  return best;
}

double RivetDistance(double x, double y) {
  double best = -1e9;
  for (const Point& p : kPlateRivets) {
    best = std::max(best, Disc(x, y, p.x, p.y, 6.0));
  }
  for (const Point& p : kStripRivets) {
    best = std::max(best, Disc(x, y, p.x, p.y, 6.0));
  }
  return best;
}

// The floor between the panels: lentils in a chequer of two diagonals.
double TreadDistance(double x, double y) {
  constexpr double kCell = 12;
  const double cellX = std::floor(x / kCell);
  const double cellY = std::floor(y / kCell);
  const double lx = x - (cellX + 0.5) * kCell;
  const double ly = y - (cellY + 0.5) * kCell;
  const bool rising = (static_cast<long>(cellX + cellY) & 1) == 0;
  const double s = rising ? 1.0 : -1.0;
  return Capsule(lx, ly, -3.2, 3.2 * s, 3.2, -3.2 * s, 2.1);
}

}  // namespace

Relief BuildRelief(const Font& font) {
  Relief relief;
  // Tall narrow capitals fill the panel.
  constexpr double kNameStretch = 1.6;
  const int nameSize = font.FitSize("ORDINEL", 238, 80, 3, kNameStretch);
  const double capHeight = font.CapHeight(static_cast<int>(std::lround(nameSize * kNameStretch)));
  const TextLine name{"ORDINEL", nameSize, 160, 100 + capHeight / 2, 3, kNameStretch};
  relief.letters = TextDistance(font, kReliefWidth, kReliefHeight, &name, 1);
  // A little extra weight: the narrow capitals read better heavier.
  for (int y = 0; y < kReliefHeight; ++y) {
    for (int x = 0; x < kReliefWidth; ++x) {
      relief.letters.at(x, y) += 2.0f;
    }
  }
  const char* mottoText = "LIGHT / WAVES / BLOBS / TORUS / TUNNEL";
  const int mottoSize = font.FitSize(mottoText, 250, 13, 1);
  const TextLine motto{mottoText, mottoSize, 160, 179 + font.CapHeight(mottoSize) / 2, 1};
  const Field mottoDistance = TextDistance(font, kReliefWidth, kReliefHeight, &motto, 1);

  for (int y = 0; y < kReliefHeight; ++y) {
    for (int x = 0; x < kReliefWidth; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const double plate = PlateDistance(px, py);
      const double strip = StripDistance(px, py);
      const double carving =
          std::max(SlotDistance(px, py), static_cast<double>(mottoDistance.at(x, y)));
      const double rivet = RivetDistance(px, py);
      const double groove = 2.0 - std::abs(plate - 9.0);
      const double letters = relief.letters.at(x, y);
      const double tread = Bevel(TreadDistance(px, py) + 0.6, 2.4);

      // Each part rises from the floor; the panel and the bars hide the tread under them.
      const double floorShare = 1.0 - std::max(Bevel(plate + 1, 4), Bevel(strip + 1, 4));
      double h = kFloor + 12.0 * tread * floorShare;
      h += kPlateRise * Bevel(plate, 5);
      const double across = (px - 160) / 140;
      const double down = (py - 100) / 58;
      h += kPillow * Bevel(plate, 5) * (1 - across * across) * (1 - down * down);
      h += kStripRise * Bevel(strip, 4);
      h -= kCarveDepth * Bevel(carving + 0.4, 1.8) * Bevel(strip, 4);
      h -= kGrooveDepth * Bevel(groove, 2.0);
      h += kLetterRise * Bevel(letters, kLetterBevel);
      h += kRivetRise * std::sqrt(Bevel(rivet, 6.0));

      relief.height.at(x, y) = static_cast<float>(std::clamp(h, 0.0, 255.0));
      relief.plate.at(x, y) = static_cast<float>(plate);
      relief.strips.at(x, y) = static_cast<float>(strip);
      relief.carving.at(x, y) = static_cast<float>(carving);
      relief.groove.at(x, y) = static_cast<float>(groove);
      relief.rivets.at(x, y) = static_cast<float>(rivet);
      relief.tread.at(x, y) = static_cast<float>(tread * floorShare);
    }
  }
  return relief;
}

Picture MakeBump(const Relief& relief) {
  Picture picture(kReliefWidth, kReliefHeight);
  for (int y = 0; y < kReliefHeight; ++y) {
    for (int x = 0; x < kReliefWidth; ++x) {
      const std::uint8_t h = ToByte(relief.height.at(x, y));
      picture.at(x, y) = {h, h, h};
    }
  }
  return picture;
}

Picture MakeMap(const Relief& relief) {
  Picture picture(kReliefWidth, kReliefHeight);
  for (int y = 0; y < kReliefHeight; ++y) {
    for (int x = 0; x < kReliefWidth; ++x) {
      const double fx = x / static_cast<double>(kReliefWidth - 1);
      const double fy = y / static_cast<double>(kReliefHeight - 1);
      // Steel floor, lentils catching a little more colour.
      const Rgb floorLow = MakeRgb(152 + 20 * fy, 168 + 12 * fx, 196 + 16 * fx);
      const Rgb floorHigh = MakeRgb(206 + 20 * fy, 220, 240 + 12 * fx);
      Rgb c = Mix(floorLow, floorHigh, relief.tread.at(x, y));

      // Bronze bars with dark carving.
      const double strip = relief.strips.at(x, y);
      if (strip > 0) {
        const double shine = 0.5 + 0.5 * std::cos((fx - 0.5) * 5.0);
        // The cuts are near black down their whole slope, so the small scene names read at 3 : 1
        // or more on the whole bar.
        Rgb bronze = MakeRgb(188 + 44 * shine, 124 + 32 * shine, 62 + 16 * shine);
        const Rgb rim = MakeRgb(225, 160, 90);
        bronze = Mix(rim, bronze, SmoothStep(0, 4, strip));
        c = Mix(bronze, MakeRgb(40, 24, 16), SmoothStep(-0.8, 0.3, relief.carving.at(x, y)));
      }

      // The panel: deep blue drifting to violet, a pale rim on its bevel, a dark groove. The face
      // is dark enough for the gold name to read at 3 : 1 or more.
      const double plate = relief.plate.at(x, y);
      if (plate > 0) {
        Rgb face = MakeRgb(40 + 60 * fx, 60 - 10 * fx + 20 * fy, 178 - 10 * fy);
        const Rgb rim = MakeRgb(110, 160, 235);
        face = Mix(rim, face, SmoothStep(0, 5, plate));
        c = Mix(face, MakeRgb(40, 50, 116), SmoothStep(-0.5, 1.5, relief.groove.at(x, y)));
      }

      // Gold lettering, lighter at the top, deeper on its bevel.
      const double letters = relief.letters.at(x, y);
      if (letters > 0) {
        const double t = Clamp01((y - 64) / 72.0);
        Rgb gold = MakeRgb(255, 236 - 70 * t, 140 - 100 * t);
        const Rgb edge = MakeRgb(225, 130, 40);
        c = Mix(edge, gold, SmoothStep(0, 6, letters));
      }

      // Silver rivets.
      const double rivet = relief.rivets.at(x, y);
      if (rivet > 0) {
        c = Mix(MakeRgb(150, 120, 100), MakeRgb(240, 236, 228), SmoothStep(0, 6, rivet));
      }
      picture.at(x, y) = c;
    }
  }
  return picture;
}

}  // namespace assets
