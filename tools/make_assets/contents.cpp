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
constexpr Rgb kInk{22, 14, 40};  // outlines round the letters
constexpr double kOrnamentOutline = 1.8;
// The widest a line may run on its plate, whose face is 300 pixels wide.
constexpr double kLineWidth = 272;

// Fill colours of a line run from top to bottom of its capitals. Both ends are light (relative
// luminance above 0.3) and every plate is dark, so a letter reads at 4.5 : 1 or more against
// anything around it.
struct Style {
  Rgb top;
  Rgb bottom;
};

constexpr Style kGold{{255, 236, 130}, {240, 136, 30}};
constexpr Style kSky{{200, 236, 255}, {110, 170, 250}};

struct Caption {
  const char* text;
  int size;     // the largest size; a long line is set smaller to fit its plate
  double line;  // baseline, in rows below its plate's centre
  Style style;
  double tracking = 0;
};

// Every line of the credits lies on a dark plate with a bright rim, so the tunnel's flames,
// from black to near white, are never right behind a letter. A plate is at most 100 rows tall:
// the picture rises a row a frame, 100 rows a second, so each one is seen whole for a second or
// more.
struct Plate {
  double centre;  // row
  double halfHeight;
  std::vector<Caption> captions;
};

// The tunnel draws its last frame, 17 s after its first, with the picture's row 1500 at the
// frame's top: THE END's plate, rows 1552 to 1647, is centred on it. The plates before it are
// spread evenly over the rise from the title down.
const std::vector<Plate>& Plates() {
  static const std::vector<Plate> plates{
      {58, 48, {{"ORDINEL", 46, 10, kGold, 3}, {"A DEMO IN FIVE SCENES", 16, 34, kSky, 1}}},
      {278, 40, {{"CODE", 18, -8, kSky, 2}, {"BRASSWICK", 32, 24, kGold, 2}}},
      {498, 40, {{"GRAPHICS", 18, -8, kSky, 2}, {"MOSSPANE", 32, 24, kGold, 2}}},
      {719, 40, {{"MUSIC", 18, -8, kSky, 2}, {"LOWFERRY", 32, 24, kGold, 2}}},
      // Friends of our own invention, three to a plate.
      {939,
       50,
       {{"GREETINGS TO", 20, -27, kGold, 2},
        {"THE COPPER HERONS", 17, -3, kSky, 0.5},
        {"NINE SLOW OWLS", 17, 18, kSky, 0.5},
        {"KITE AND KETTLE", 17, 39, kSky, 0.5}}},
      {1159,
       44,
       {{"VELVET RASTER CLUB", 17, -16, kSky, 0.5},
        {"MARROW LANTERN", 17, 6, kSky, 0.5},
        {"TIDY GLITCH SOCIETY", 17, 28, kSky, 0.5}}},
      {1379, 48, {{"THANKS FOR", 28, -8, kGold, 2}, {"WATCHING", 28, 30, kGold, 2}}},
      {1599.5, 48, {{"THE END", 40, 15, kGold, 4}}},
  };
  return plates;
}

// A caption placed on the picture: its size fitted to the plate and its baseline in rows.
struct PlacedCaption {
  const Caption* caption;
  int size;
  double baseline;
};

std::vector<PlacedCaption> PlaceCaptions(const Font& font) {
  std::vector<PlacedCaption> placed;
  for (const Plate& plate : Plates()) {
    for (const Caption& c : plate.captions) {
      placed.push_back({&c, font.FitSize(c.text, kLineWidth, c.size, c.tracking),
                        std::round(plate.centre + c.line)});
    }
  }
  return placed;
}

// Small diamonds halfway between two plates.
double Ornaments(double x, double y) {
  double best = -1e9;
  const std::vector<Plate>& plates = Plates();
  for (std::size_t i = 0; i + 1 < plates.size(); ++i) {
    const double cy = std::round((plates[i].centre + plates[i + 1].centre) / 2);
    for (int j = -1; j <= 1; ++j) {
      const double cx = 160 + j * 22.0;
      const double r = j == 0 ? 6.0 : 4.0;
      best = std::max(best, r - (std::abs(x - cx) + std::abs(y - cy)));
    }
  }
  return best;
}

// The caption whose band holds row y.
const PlacedCaption& NearestCaption(const std::vector<PlacedCaption>& captions, double y) {
  const PlacedCaption* nearest = &captions.front();
  double gap = 1e9;
  for (const PlacedCaption& c : captions) {
    const double mid = c.baseline - c.size * 0.36;
    if (std::abs(y - mid) < gap) {
      gap = std::abs(y - mid);
      nearest = &c;
    }
  }
  return *nearest;
}

// Large letters carry a heavier outline than small ones, which would fill in.
double Outline(const PlacedCaption& caption) {
  return caption.size >= 20 ? 2.2 : 1.2;
}

// Fill colour by height within the caption's capitals.
Rgb CaptionFill(const PlacedCaption& caption, double y) {
  const double cap = caption.size * 0.73;
  const Style& style = caption.caption->style;
  return Mix(style.top, style.bottom, (y - (caption.baseline - cap)) / cap);
}

}  // namespace

Picture MakeContents(const Font& font) {
  const std::vector<PlacedCaption> captions = PlaceCaptions(font);
  std::vector<TextLine> lines;
  lines.reserve(captions.size());
  for (const PlacedCaption& c : captions) {
    lines.push_back({c.caption->text, c.size, kWidth / 2.0, c.baseline, c.caption->tracking});
  }
  const Field text =
      TextDistance(font, kWidth, kHeight, lines.data(), static_cast<int>(lines.size()));

  Picture picture(kWidth, kHeight, kWhite);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      double panel = -1e9;
      double depth = 0;  // 0 at a plate's top, 1 at its bottom
      for (const Plate& p : Plates()) {
        const double d = RoundedBox(px, py, 160, p.centre, 150, p.halfHeight, 14);
        if (d > panel) {
          panel = d;
          depth = (py - (p.centre - p.halfHeight)) / (2 * p.halfHeight);
        }
      }
      const double letters = text.at(x, y);
      const double ornament = Ornaments(px, py);

      // Every edge against white is hard; soft edges only run between two drawn colours.
      Rgb c = kWhite;
      if (panel > 0) {
        const Rgb plate = Mix(MakeRgb(40, 24, 92), MakeRgb(14, 10, 46), depth);
        // The rim is bright but stays under the letters' lightness.
        const Rgb rim = MakeRgb(220, 112, 34);
        c = Mix(rim, Mix(kInk, plate, SmoothStep(3.5, 5.0, panel)), SmoothStep(2.0, 3.0, panel));
      }
      if (ornament > -kOrnamentOutline) {
        const Rgb fill = Mix(MakeRgb(190, 70, 20), MakeRgb(150, 40, 30), (ornament + 1) / 6);
        c = Mix(kInk, fill, SmoothStep(-0.6, 0.6, ornament));
      }
      const PlacedCaption& caption = NearestCaption(captions, py);
      if (letters > -Outline(caption)) {
        c = Mix(kInk, CaptionFill(caption, py), SmoothStep(-0.6, 0.6, letters));
      }
      picture.at(x, y) = c;
    }
  }
  return picture;
}

}  // namespace assets
