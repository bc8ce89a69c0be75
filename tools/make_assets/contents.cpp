#include "tools/make_assets/contents.h"
#include "display/display.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/make_assets/distance.h"

namespace assets {
namespace {

constexpr int kWidth = kFrameWidth;
constexpr int kHeight = 1650;
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kInk{22, 14, 40};  // outlines: dark enough to read over the brightest flames
constexpr double kOrnamentOutline = 1.8;

// Fill colours of a line run from top to bottom of its capitals.
struct Style {
  Rgb top;
  Rgb bottom;
};

// Bright fills, for lines on a dark plate.
constexpr Style kGold{{255, 236, 130}, {236, 120, 24}};
constexpr Style kSky{{200, 236, 255}, {70, 140, 240}};
// Lines between the plates lie straight on the tunnel, which is nearly white: their fills are
// deep enough to keep a contrast of at least 4.5 to 1 against white.
constexpr Style kDeepRose{{200, 40, 130}, {130, 20, 90}};
constexpr Style kDeepSky{{40, 100, 210}, {20, 50, 150}};
constexpr Style kDeepMint{{20, 120, 70}, {10, 80, 50}};

struct Caption {
  const char* text;
  int size;
  int baseline;
  Style style;
  double tracking = 0;
};

// Panels behind the title, the greetings, the thanks and THE END: a dark plate with a hard
// bright rim. The picture rises a row a frame from row 200 of the frame, so THE END's plate
// (rows 1506 to 1605) is centred on the tunnel's frame 1656, 84.6 s into the demo, and still
// whole on its last frame, 1699.
struct Panel {
  double top;
  double bottom;
};

constexpr Panel kPanels[] = {{14, 150}, {1030, 1224}, {1290, 1420}, {1506, 1606}};

const std::vector<Caption>& Captions() {
  static const std::vector<Caption> captions{
      {"ORDINEL", 50, 86, kGold, 3},
      {"A DEMO IN FIVE SCENES", 16, 128, kSky, 1},

      {"THE SCENES", 22, 232, kDeepRose, 2},
      {"1  LIGHT ON METAL", 17, 276, kDeepSky, 0.5},
      {"2  WAVE BARS", 17, 308, kDeepSky, 0.5},
      {"3  BLOB FIELD", 17, 340, kDeepSky, 0.5},
      {"4  TORUS OVER NOISE", 17, 372, kDeepSky, 0.5},
      {"5  PLASMA TUNNEL", 17, 404, kDeepSky, 0.5},

      {"CODE", 22, 496, kDeepRose, 2},
      {"THE ORDINEL TEAM", 18, 532, kDeepMint, 0.5},
      {"C++20, ONE THREAD, NO GPU", 15, 562, kDeepMint, 0.5},

      {"PICTURES", 22, 640, kDeepRose, 2},
      {"DRAWN BY OUR OWN GENERATOR", 14, 676, kDeepMint, 0.5},
      {"LETTERS: DEJAVU SANS BOLD", 15, 706, kDeepMint, 0.5},

      {"MUSIC", 22, 784, kDeepRose, 2},
      {"COMPOSED NOTE BY NOTE", 16, 820, kDeepMint, 0.5},
      {"IN A MINOR, ENDING IN B", 15, 850, kDeepMint, 0.5},

      {"SHOWN IN", 22, 928, kDeepRose, 2},
      {"216 COLOURS, 4 x 4 DITHER", 15, 964, kDeepSky, 0.5},

      // Friends of our own invention; a plate lower than the frame, so it is seen whole.
      {"GREETINGS TO", 22, 1066, kGold, 2},
      {"THE COPPER HERONS", 15, 1092, kSky, 0.5},
      {"NINE SLOW OWLS", 15, 1115, kSky, 0.5},
      {"KITE AND KETTLE", 15, 1138, kSky, 0.5},
      {"VELVET RASTER CLUB", 15, 1161, kSky, 0.5},
      {"MARROW LANTERN", 15, 1184, kSky, 0.5},
      {"TIDY GLITCH SOCIETY", 15, 1207, kSky, 0.5},

      {"THANKS FOR", 30, 1344, kGold, 2},
      {"WATCHING", 30, 1390, kGold, 2},

      {"THE END", 40, 1571, kGold, 4},
  };
  return captions;
}

// Small diamonds between the credit blocks.
double Ornaments(double x, double y) {
  double best = -1e9;
  for (const double cy : {186.0, 456.0, 600.0, 744.0, 888.0, 998.0, 1257.0, 1463.0}) {
    for (int i = -1; i <= 1; ++i) {
      const double cx = 160 + i * 22.0;
      const double r = i == 0 ? 6.0 : 4.0;
      best = std::max(best, r - (std::abs(x - cx) + std::abs(y - cy)));
    }
  }
  return best;
}

// The caption whose band holds row y.
const Caption& NearestCaption(double y) {
  const Caption* nearest = &Captions().front();
  double gap = 1e9;
  for (const Caption& c : Captions()) {
    const double mid = c.baseline - c.size * 0.36;
    if (std::abs(y - mid) < gap) {
      gap = std::abs(y - mid);
      nearest = &c;
    }
  }
  return *nearest;
}

// Large letters carry a heavier outline than small ones, which would fill in.
double Outline(const Caption& caption) {
  return caption.size >= 20 ? 2.2 : 1.2;
}

// Fill colour by height within the caption's capitals.
Rgb CaptionFill(const Caption& caption, double y) {
  const double cap = caption.size * 0.73;
  return Mix(caption.style.top, caption.style.bottom, (y - (caption.baseline - cap)) / cap);
}

}  // namespace

Picture MakeContents(const Font& font) {
  std::vector<TextLine> lines;
  for (const Caption& c : Captions()) {
    lines.push_back({c.text, c.size, kWidth / 2.0, static_cast<double>(c.baseline), c.tracking});
  }
  const Field text =
      TextDistance(font, kWidth, kHeight, lines.data(), static_cast<int>(lines.size()));

  Picture picture(kWidth, kHeight, kWhite);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      double panel = -1e9;
      double depth = 0;  // 0 at a panel's top, 1 at its bottom
      for (const Panel& p : kPanels) {
        const double d =
            RoundedBox(px, py, 160, (p.top + p.bottom) / 2, 150, (p.bottom - p.top) / 2, 14);
        if (d > panel) {
          panel = d;
          depth = (py - p.top) / (p.bottom - p.top);
        }
      }
      const double letters = text.at(x, y);
      const double ornament = Ornaments(px, py);

      // Every edge against white is hard; soft edges only run between two drawn colours.
      Rgb c = kWhite;
      if (panel > 0) {
        const Rgb plate = Mix(MakeRgb(52, 30, 110), MakeRgb(14, 10, 46), depth);
        const Rgb rim = MakeRgb(255, 170, 60);
        c = Mix(rim, Mix(kInk, plate, SmoothStep(3.5, 5.0, panel)), SmoothStep(2.0, 3.0, panel));
      }
      if (ornament > -kOrnamentOutline) {
        const Rgb fill = Mix(MakeRgb(190, 70, 20), MakeRgb(150, 40, 30), (ornament + 1) / 6);
        c = Mix(kInk, fill, SmoothStep(-0.6, 0.6, ornament));
      }
      const Caption& caption = NearestCaption(py);
      if (letters > -Outline(caption)) {
        c = Mix(kInk, CaptionFill(caption, py), SmoothStep(-0.6, 0.6, letters));
      }
      picture.at(x, y) = c;
    }
  }
  return picture;
}

}  // namespace assets
