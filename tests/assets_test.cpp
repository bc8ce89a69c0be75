// The committed data files: the generator reproduces them exactly, and each holds what the
// effect that reads it needs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "display/display.h"
#include "effects/bump_effect.h"
#include "effects/wave_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "tests/support/asset_files.h"
#include "tests/support/recording_display.h"

namespace {

using asset_files::LoadPicture;
using asset_files::Picture;

const std::string kAssets = ORDINEL_ASSETS_DIR;
// Each scene runs its 17 s and then shows one black frame, so the demo cuts every 17.01 s.
constexpr double kSceneSeconds = 17.0 + kFrameInterval / 1000.0;
constexpr const char* kFiles[] = {"bump.bmp",  "light.bmp",    "map.bmp",
                                  "games.bmp", "contents.bmp", "music.mid"};

std::string AssetPath(const std::string& name) {
  return kAssets + "/" + name;
}

Picture Load(const std::string& name) {
  std::optional<Picture> picture = LoadPicture(AssetPath(name));
  if (!picture) {
    ADD_FAILURE() << name << " does not load as a 24-bit bitmap";
    return Picture(1, 1);
  }
  return *std::move(picture);
}

// WCAG relative luminance of an sRGB colour, and the contrast ratio of two luminances.
double Luminance(const asset_files::Pixel& p) {
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}

double Contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool White(const asset_files::Pixel& p) {
  return p.r == 255 && p.g == 255 && p.b == 255;
}

TEST(AssetsTest, RegenerationWritesTheCommittedBytes) {
  char pattern[] = "/tmp/ordinel-assets-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path folder = pattern;
  const std::string command = std::string("'") + MAKE_ASSETS + "' '" + folder.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : kFiles) {
    const auto fresh = asset_files::ReadBytes((folder / name).string());
    const auto committed = asset_files::ReadBytes(AssetPath(name));
    EXPECT_FALSE(fresh.empty()) << name;
    EXPECT_TRUE(fresh == committed) << name << " differs from the committed file";
  }
  std::filesystem::remove_all(folder);
}

TEST(AssetsTest, PicturesAre24BitBottomUpAtTheirSizes) {
  struct Case {
    const char* name;
    int width;  // exact, or 0 for "at least minWidth"
    int minWidth;
    int height;
    int minHeight;
  };
  for (const Case& c : {Case{"bump.bmp", 320, 320, 200, 200}, Case{"light.bmp", 256, 256, 256, 256},
                        Case{"map.bmp", 320, 320, 200, 200}, Case{"games.bmp", 0, 320, 0, 1},
                        Case{"contents.bmp", 320, 320, 0, 800}}) {
    SCOPED_TRACE(c.name);
    const auto file = asset_files::ReadBytes(AssetPath(c.name));
    const auto header = asset_files::ReadBmpHeader(file);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->infoSize, 40u);
    EXPECT_EQ(header->planes, 1);
    EXPECT_EQ(header->bitsPerPixel, 24);
    EXPECT_EQ(header->compression, 0u);
    EXPECT_GT(header->height, 0) << "rows must be stored bottom-up";
    EXPECT_EQ(header->fileSize, file.size());
    const std::size_t stride = (3 * static_cast<std::size_t>(header->width) + 3) / 4 * 4;
    EXPECT_EQ(file.size(), header->pixelOffset + stride * static_cast<std::size_t>(header->height));
    if (c.width != 0) {
      EXPECT_EQ(header->width, c.width);
    }
    EXPECT_GE(header->width, c.minWidth);
    if (c.height != 0) {
      EXPECT_EQ(header->height, c.height);
    }
    EXPECT_GE(header->height, c.minHeight);
  }
}

// The relief as the light effect reads it: the red byte, differences across two pixels.
struct Gradient {
  int dx, dy;
};

Gradient GradientAt(const Picture& bump, int x, int y) {
  return {bump.at(x + 1, y).r - bump.at(x - 1, y).r, bump.at(x, y + 1).r - bump.at(x, y - 1).r};
}

TEST(AssetsTest, ReliefIsGreyWithManyLevelsAndSmoothSlopesEverywhere) {
  const Picture bump = Load("bump.bmp");
  std::set<int> levels;
  int steep = 0;
  int pairs = 0;
  int sloped = 0;
  int inner = 0;
  for (int y = 0; y < bump.height(); ++y) {
    for (int x = 0; x < bump.width(); ++x) {
      const auto& p = bump.at(x, y);
      ASSERT_TRUE(p.r == p.g && p.g == p.b) << "not grey at " << x << "," << y;
      levels.insert(p.r);
      if (x + 1 < bump.width()) {
        ++pairs;
        steep += std::abs(p.r - bump.at(x + 1, y).r) > 24;
      }
      if (y + 1 < bump.height()) {
        ++pairs;
        steep += std::abs(p.r - bump.at(x, y + 1).r) > 24;
      }
      if (x > 0 && y > 0 && x + 1 < bump.width() && y + 1 < bump.height()) {
        ++inner;
        const Gradient g = GradientAt(bump, x, y);
        sloped += g.dx != 0 || g.dy != 0;
      }
    }
  }
  EXPECT_GE(levels.size(), 150u);
  EXPECT_LE(steep, pairs / 50) << steep << " of " << pairs << " neighbour pairs are steep";
  EXPECT_GE(sloped * 10, inner * 3) << sloped << " of " << inner << " pixels on a slope";
}

TEST(AssetsTest, LightIsBrightestAtItsCentreAndFallsToBlackByRadius128) {
  const Picture light = Load("light.bmp");
  const int centre = light.at(127, 127).r;
  EXPECT_EQ(centre, 255);
  // Sorted by distance from the centre, the levels never rise.
  std::multimap<double, int> byDistance;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double d = std::hypot(x - 127, y - 127);
      const int level = light.at(x, y).r;
      EXPECT_LE(level, centre) << x << "," << y;
      if (d >= 128) {
        ASSERT_EQ(level, 0) << x << "," << y;
      }
      byDistance.emplace(d, level);
    }
  }
  int previous = 256;
  double previousDistance = -1;
  for (const auto& [d, level] : byDistance) {
    if (d > previousDistance + 1e-9) {
      ASSERT_LE(level, previous) << "rises at distance " << d;
      previous = level;
      previousDistance = d;
    } else {
      ASSERT_EQ(level, previous) << "differs at equal distance " << d;
    }
  }
}

// Strong colour edges of the map that have no slope of the relief within two pixels.
double UnmatchedEdgeShare(const Picture& map, const Picture& bump) {
  auto slope = [&](int x, int y) {
    if (x < 1 || y < 1 || x >= bump.width() - 1 || y >= bump.height() - 1) {
      return false;
    }
    const Gradient g = GradientAt(bump, x, y);
    return std::abs(g.dx) + std::abs(g.dy) >= 6;
  };
  auto differs = [](const asset_files::Pixel& a, const asset_files::Pixel& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) >= 40;
  };
  int edges = 0;
  int unmatched = 0;
  for (int y = 0; y + 1 < map.height(); ++y) {
    for (int x = 0; x + 1 < map.width(); ++x) {
      if (!differs(map.at(x, y), map.at(x + 1, y)) && !differs(map.at(x, y), map.at(x, y + 1))) {
        continue;
      }
      ++edges;
      bool near = false;
      for (int j = -2; j <= 2 && !near; ++j) {
        for (int i = -2; i <= 2 && !near; ++i) {
          near = slope(x + i, y + j);
        }
      }
      unmatched += !near;
    }
  }
  return edges == 0 ? 1.0 : static_cast<double>(unmatched) / edges;
}

TEST(AssetsTest, ColourMapIsRichAndItsEdgesLieOnTheRelief) {
  const Picture map = Load("map.bmp");
  const Picture bump = Load("bump.bmp");
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < map.height(); ++y) {
    for (int x = 0; x < map.width(); ++x) {
      colours.emplace(map.at(x, y).r, map.at(x, y).g, map.at(x, y).b);
    }
  }
  EXPECT_GE(colours.size(), 2000u);
  EXPECT_LT(UnmatchedEdgeShare(map, bump), 0.01);

  // The measure notices a map that has slipped against its relief.
  Picture shifted(map.width(), map.height());
  for (int y = 0; y < map.height(); ++y) {
    for (int x = 0; x < map.width(); ++x) {
      shifted.at(x, y) =
          map.at(std::min(x + 8, map.width() - 1), std::min(y + 5, map.height() - 1));
    }
  }
  EXPECT_GT(UnmatchedEdgeShare(shifted, bump), 0.2);
}

// The relief's parts by height: the name rises to about 100 above the panel's face, the scene
// names are cut 16 into the lower bar.
double MeanLuminance(const Picture& map, const std::vector<std::pair<int, int>>& pixels) {
  double sum = 0;
  for (const auto& [x, y] : pixels) {
    sum += Luminance(map.at(x, y));
  }
  return pixels.empty() ? 0 : sum / static_cast<double>(pixels.size());
}

TEST(AssetsTest, BumpSceneLetteringReadsAtThreeToOneOnItsPanelAndItsBar) {
  const Picture bump = Load("bump.bmp");
  const Picture map = Load("map.bmp");
  // The panel's face, 60 to 74 high, two pixels or more from the foot of a letter.
  const auto face = [&](int x, int y) {
    for (int j = -2; j <= 2; ++j) {
      for (int i = -2; i <= 2; ++i) {
        const int h = bump.at(x + i, y + j).r;
        if (h < 58 || h > 76) {
          return false;
        }
      }
    }
    return true;
  };
  std::vector<std::pair<int, int>> name, panel, cuts, bronze;
  for (int y = 0; y < bump.height(); ++y) {
    for (int x = 0; x < bump.width(); ++x) {
      const int h = bump.at(x, y).r;
      if (y >= 50 && y < 150 && x >= 30 && x < 290) {
        if (h >= 100) {
          name.emplace_back(x, y);
        } else if (face(x, y)) {
          panel.emplace_back(x, y);
        }
      }
      // Inside the lower bar, clear of its rivets.
      if (y >= 170 && y < 189 && x >= 32 && x < 288) {
        if (h <= 34) {
          cuts.emplace_back(x, y);
        } else if (h >= 40) {
          bronze.emplace_back(x, y);
        }
      }
    }
  }
  ASSERT_GT(name.size(), 3000u);
  ASSERT_GT(panel.size(), 3000u);
  ASSERT_GT(cuts.size(), 150u);
  ASSERT_GT(bronze.size(), 1500u);
  const double nameContrast = Contrast(MeanLuminance(map, name), MeanLuminance(map, panel));
  const double stripContrast = Contrast(MeanLuminance(map, cuts), MeanLuminance(map, bronze));
  std::printf("ORDINEL %.2f : 1 (%zu and %zu pixels), the scene names %.2f : 1 (%zu and %zu)\n",
              nameContrast, name.size(), panel.size(), stripContrast, cuts.size(), bronze.size());
  EXPECT_GE(nameContrast, 3.0);
  EXPECT_GE(stripContrast, 3.0);
}

// The first two scenes as the viewer sees them over a turn of their animation, one frame every
// ten degrees of it: the light circling the relief, the bar turning through the stencil.
template <typename Effect>
double MeanLumaOverATurn() {
  Effect effect;
  effect.Init(nullptr);
  auto display = std::make_unique<RecordingDisplay>();
  double sum = 0;
  int frames = 0;
  for (std::uint32_t t = 0; t < 360; t += 10) {
    effect.DrawFrame(display.get(), t);
    for (const auto& row : display->pixels) {
      for (const RecordedPixel& p : row) {
        sum += 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
      }
    }
    ++frames;
  }
  return sum / (frames * kFrameWidth * kFrameHeight);
}

TEST(AssetsTest, BumpAndWaveScenesAreBrightEnoughToSee) {
  platform::Reset();
  headless::Reset();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(kAssets);
  const double bump = MeanLumaOverATurn<CBumpEffect>();
  const double wave = MeanLumaOverATurn<CWaveEffect>();
  std::filesystem::current_path(previous);
  std::printf("mean luma: the bump scene %.1f, the wave scene %.1f\n", bump, wave);
  EXPECT_GE(bump, 45.0);
  EXPECT_GE(wave, 35.0);
}

// The wave scene is as bright as the share of the stencil that lets its bar through: a mean luma
// of 19 at 42.5 %, 35 at 78.6 %. Most of it is open, with shapes cut out of it; neither the paint
// nor the cuts are thinner than 4 pixels, so no shape breaks up when a face squeezes it.
TEST(AssetsTest, StencilIsMostlyOpenInShapesAtLeastFourPixelsWide) {
  const Picture games = Load("games.bmp");
  auto paint = [&](int x, int y) { return games.at(x, y).r == 0; };
  // Some 4 x 4 square of pixels of its own kind holds this pixel.
  auto held = [&](int x, int y) {
    const bool kind = paint(x, y);
    for (int oy = y - 3; oy <= y; ++oy) {
      for (int ox = x - 3; ox <= x; ++ox) {
        bool full = ox >= 0 && oy >= 0 && ox + 3 < games.width() && oy + 3 < games.height();
        for (int j = 0; j < 4 && full; ++j) {
          for (int i = 0; i < 4 && full; ++i) {
            full = paint(ox + i, oy + j) == kind;
          }
        }
        if (full) {
          return true;
        }
      }
    }
    return false;
  };
  int painted = 0;
  int thinPaint = 0;
  int thinCuts = 0;
  for (int y = 0; y < games.height(); ++y) {
    for (int x = 0; x < games.width(); ++x) {
      const bool isPaint = paint(x, y);
      painted += isPaint;
      if (!held(x, y)) {
        (isPaint ? thinPaint : thinCuts) += 1;
      }
    }
  }
  const int total = games.width() * games.height();
  EXPECT_GE(painted * 100, total * 78) << painted << " of " << total;
  EXPECT_LE(painted * 100, total * 90) << painted << " of " << total << ": too few shapes";
  EXPECT_EQ(thinPaint, 0) << "pixels of paint in strokes under 4 pixels";
  EXPECT_EQ(thinCuts, 0) << "pixels of cuts under 4 pixels wide";
}

TEST(AssetsTest, CreditsAreMostlyPureWhiteWithNoNearWhiteFringes) {
  const Picture contents = Load("contents.bmp");
  int white = 0;
  int fringe = 0;
  int firstInk = -1;
  int lastInk = -1;
  for (int y = 0; y < contents.height(); ++y) {
    for (int x = 0; x < contents.width(); ++x) {
      const auto& p = contents.at(x, y);
      if (p.r == 255 && p.g == 255 && p.b == 255) {
        ++white;
        continue;
      }
      fringe += p.r >= 247 && p.g >= 247 && p.b >= 247;
      firstInk = firstInk < 0 ? y : firstInk;
      lastInk = y;
    }
  }
  const int total = contents.width() * contents.height();
  EXPECT_GE(white * 2, total);
  EXPECT_EQ(fringe, 0);
  // Something to see from the first rows to the last, so the rise is never empty for long.
  EXPECT_LT(firstInk, 40);
  EXPECT_GT(lastInk, contents.height() - 80);
}

// Dark plates behind some of the credits: rows holding a run of at least 240 drawn pixels.
// Nothing else in the picture is that wide.
struct Plate {
  int first;  // rows
  int last;
  std::vector<std::pair<int, int>> runs;  // per row, the run's columns [begin, end)
};

std::vector<Plate> Plates(const Picture& contents) {
  std::vector<Plate> plates;
  for (int y = 0; y < contents.height(); ++y) {
    std::pair<int, int> widest{0, 0};
    for (int x = 0; x < contents.width();) {
      const auto white = [&](int at) {
        const auto& p = contents.at(at, y);
        return p.r == 255 && p.g == 255 && p.b == 255;
      };
      int end = x;
      while (end < contents.width() && !white(end)) {
        ++end;
      }
      if (end - x > widest.second - widest.first) {
        widest = {x, end};
      }
      x = end + 1;
    }
    if (widest.second - widest.first < 240) {
      continue;
    }
    if (plates.empty() || plates.back().last != y - 1) {
      plates.push_back({y, y, {}});
    }
    plates.back().last = y;
    plates.back().runs.push_back(widest);
  }
  return plates;
}

TEST(AssetsTest, ContrastIsMeasuredAsTheWebGuidelinesDo) {
  EXPECT_NEAR(Contrast(Luminance({118, 118, 118}), 1.0), 4.54, 0.01);
  EXPECT_NEAR(Contrast(Luminance({0, 0, 0}), Luminance({255, 255, 255})), 21.0, 1e-9);
}

// The tunnel's flames run from black to near white, so no colour reads on them for sure: every
// line of the credits lies on a plate. Off the plates there is nothing but the ornaments between
// them, three small diamonds 52 pixels across, where a line of text runs 100 or more.
TEST(AssetsTest, EveryLineOfTheCreditsLiesOnAPlate) {
  const Picture contents = Load("contents.bmp");
  const std::vector<Plate> plates = Plates(contents);
  ASSERT_GE(plates.size(), 2u);
  std::vector<std::pair<int, int>> plateRun(static_cast<std::size_t>(contents.height()), {0, 0});
  for (const Plate& plate : plates) {
    for (int y = plate.first; y <= plate.last; ++y) {
      plateRun[static_cast<std::size_t>(y)] = plate.runs[static_cast<std::size_t>(y - plate.first)];
    }
  }
  for (int y = 0; y < contents.height(); ++y) {
    const auto [begin, end] = plateRun[static_cast<std::size_t>(y)];
    int left = contents.width();
    int right = -1;
    for (int x = 0; x < contents.width(); ++x) {
      if (!White(contents.at(x, y)) && (x < begin || x >= end)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    ASSERT_LE(right - left + 1, 60)
        << "drawn from column " << left << " to " << right << " off the plates in row " << y;
  }
}

// Letters are the light pixels (relative luminance 0.3 or more). Each is read against what lies
// within five pixels of it, leaving out the outline and its anti-aliasing within two pixels of
// any letter: the picture's own pixels, and where the picture is white and the tunnel shows
// through, the tunnel's darkest and lightest colours, black and (255, 255, 254).
TEST(AssetsTest, EveryLetterReadsAtFourAndAHalfToOneAgainstWhatSurroundsIt) {
  constexpr int kAround = 5;
  constexpr int kOutline = 2;
  const Picture contents = Load("contents.bmp");
  const int width = contents.width();
  const int height = contents.height();
  std::vector<char> letter(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto& p = contents.at(x, y);
      letter[static_cast<std::size_t>(y) * width + x] = !White(p) && Luminance(p) >= 0.3;
    }
  }
  const auto isLetter = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height &&
           letter[static_cast<std::size_t>(y) * width + x] != 0;
  };
  const auto nextToLetter = [&](int x, int y) {
    for (int j = -kOutline; j <= kOutline; ++j) {
      for (int i = -kOutline; i <= kOutline; ++i) {
        if (isLetter(x + i, y + j)) {
          return true;
        }
      }
    }
    return false;
  };
  const double tunnelDarkest = Luminance({0, 0, 0});
  const double tunnelLightest = Luminance({255, 255, 254});
  int letters = 0;
  int weak = 0;
  double weakest = 21;
  int weakestX = -1;
  int weakestY = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!isLetter(x, y)) {
        continue;
      }
      ++letters;
      const double own = Luminance(contents.at(x, y));
      double contrast = 21;
      for (int j = -kAround; j <= kAround; ++j) {
        for (int i = -kAround; i <= kAround; ++i) {
          const int ax = x + i;
          const int ay = y + j;
          if (ax < 0 || ax >= width || nextToLetter(ax, ay)) {
            continue;
          }
          // Above and below the picture the tunnel shows, as through white.
          if (ay < 0 || ay >= height || White(contents.at(ax, ay))) {
            contrast =
                std::min({contrast, Contrast(own, tunnelDarkest), Contrast(own, tunnelLightest)});
          } else {
            contrast = std::min(contrast, Contrast(own, Luminance(contents.at(ax, ay))));
          }
        }
      }
      weak += contrast < 4.5;
      if (contrast < weakest) {
        weakest = contrast;
        weakestX = x;
        weakestY = y;
      }
    }
  }
  std::printf("%d letter pixels; the weakest reads at %.2f : 1, at %d,%d\n", letters, weakest,
              weakestX, weakestY);
  EXPECT_GT(letters, 10000);
  EXPECT_EQ(weak, 0) << "of " << letters << " letter pixels under 4.5 : 1; the weakest, " << weakest
                     << " : 1, at " << weakestX << "," << weakestY;
}

// The tunnel's first frame is shown 4 × 17.01 s into the demo and its 17 s draw 1701 frames, one
// every 10 ms from its start to its end. Frame k draws the picture's top row at frame row 200 - k.
TEST(AssetsTest, LastPlateIsCentredOnTheDemosLastFrame) {
  constexpr int kLastFrame = 1700;
  constexpr int kTop = kFrameHeight - kLastFrame;
  const Picture contents = Load("contents.bmp");
  const std::vector<Plate> plates = Plates(contents);
  ASSERT_FALSE(plates.empty());
  // The picture rises a row a frame, 100 rows a second.
  for (const Plate& plate : plates) {
    EXPECT_LE(plate.last - plate.first + 1, kFrameHeight - 100)
        << "the plate from row " << plate.first << " is seen whole for less than a second";
  }
  const Plate& last = plates.back();
  // Nothing drawn below THE END's plate.
  for (int y = last.last + 1; y < contents.height(); ++y) {
    for (int x = 0; x < contents.width(); ++x) {
      ASSERT_TRUE(White(contents.at(x, y))) << x << "," << y;
    }
  }
  // Its middle row on the last frame, against the frame's, 99.5.
  const double middle = kTop + (last.first + last.last) / 2.0;
  EXPECT_NEAR(middle, (kFrameHeight - 1) / 2.0, 10.0)
      << "rows " << last.first << " to " << last.last;
  // Whole on the frame a frame either way.
  for (const int top : {kTop - 1, kTop + 1}) {
    EXPECT_GE(last.first + top, 0);
    EXPECT_LE(last.last + top, kFrameHeight - 1);
  }
}

class MusicTest : public ::testing::Test {
 protected:
  static constexpr double kScene = kSceneSeconds;
  asset_files::Midi midi = asset_files::ReadMidi(asset_files::ReadBytes(AssetPath("music.mid")));

  // The (channel, program) pairs that start notes in [from, to).
  std::set<std::pair<int, int>> Voices(double from, double to) const {
    std::set<std::pair<int, int>> voices;
    for (const auto& n : midi.notes) {
      if (n.start >= from && n.start < to) {
        voices.emplace(n.channel, n.channel == 9 ? -1 : n.program);
      }
    }
    return voices;
  }
};

TEST_F(MusicTest, IsAFormatOneFileOfAboutEightyFiveSeconds) {
  EXPECT_EQ(midi.format, 1);
  EXPECT_GE(midi.trackCount, 2);
  EXPECT_GE(midi.duration, 80.0);
  EXPECT_LE(midi.duration, 95.0);
  EXPECT_EQ(midi.unfinishedNotes, 0);
  for (const auto& n : midi.notes) {
    EXPECT_GT(n.end, n.start) << "channel " << n.channel << " key " << n.key;
  }
}

TEST_F(MusicTest, UsesFiveProgramsAndDrumsOnChannelTen) {
  std::set<int> programs;
  int drumNotes = 0;
  for (const auto& n : midi.notes) {
    if (n.channel == 9) {
      ++drumNotes;
      EXPECT_GE(n.key, 35) << "not a General MIDI drum";
      EXPECT_LE(n.key, 81) << "not a General MIDI drum";
    } else {
      programs.insert(n.program);
    }
  }
  EXPECT_GE(programs.size(), 5u);
  EXPECT_GT(drumNotes, 100);
}

TEST_F(MusicTest, ChangesSectionWithinABarOfEachSceneBoundary) {
  for (int scene = 1; scene <= 4; ++scene) {
    const double boundary = scene * kScene;
    const double bar = midi.BarLengthAt(boundary);
    ASSERT_GT(bar, 0.0);
    EXPECT_NE(Voices(boundary - bar, boundary), Voices(boundary, boundary + bar))
        << "the instruments do not change around " << boundary << " s";
  }
}

TEST_F(MusicTest, NoTwoNeighbouringScenesRepeatNoteForNote) {
  auto scene = [&](int index) {
    std::multiset<std::tuple<long, int, int>> notes;  // (ms into the scene, channel, key)
    for (const auto& n : midi.notes) {
      if (n.start >= index * kScene && n.start < (index + 1) * kScene) {
        notes.emplace(std::lround((n.start - index * kScene) * 1000), n.channel, n.key);
      }
    }
    return notes;
  };
  for (int index = 0; index + 1 < 5; ++index) {
    const auto a = scene(index);
    const auto b = scene(index + 1);
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a, b) << "scenes " << index << " and " << index + 1;
  }
}

// The demo's last frame is shown at 85.04 s, under THE END; the closing chord lands as that plate
// rises in, rings on under it and is over, notes and file, before the cut.
TEST_F(MusicTest, ClosingChordRingsUnderTheLastPlateAndEndsBeforeTheCut) {
  ASSERT_FALSE(midi.notes.empty());
  const double lastStart = midi.notes.back().start;
  EXPECT_GE(lastStart, 83.0);
  EXPECT_LE(lastStart, 83.8);
  int closing = 0;
  double lastEnd = 0;
  for (const auto& n : midi.notes) {
    // Drums are struck, not held: only the pitched notes must ring on.
    if (n.start == lastStart && n.channel != 9) {
      ++closing;
      EXPECT_GE(n.end, 84.6) << "key " << n.key << " lets go before THE END is centred";
    }
    lastEnd = std::max(lastEnd, n.end);
  }
  EXPECT_GE(closing, 6) << "a full chord, not a lone note";
  EXPECT_LE(lastEnd, midi.duration);
  // The tune silences itself at its end, so the player's own release after it never sounds.
  EXPECT_LE(midi.duration, 5 * kScene - 0.1);
}

// The crash that opens each section, timed through the tune's tempo map, falls on the cut: the
// new scene's first frame is shown scene × 17.01 s into the demo.
TEST_F(MusicTest, EverySceneChangeHasAFillAndACrashOnTheCut) {
  const std::set<int> fillDrums{38, 40, 41, 43, 45, 47, 48, 50};  // snares and toms
  const std::set<int> crashes{49, 57};
  for (int scene = 1; scene <= 4; ++scene) {
    const double boundary = scene * kScene;
    SCOPED_TRACE("scene change at " + std::to_string(boundary) + " s");
    const double beat = midi.BarLengthAt(boundary - 0.01) / 4;
    int fill = 0;
    double offset = HUGE_VAL;  // of the nearest crash from the cut
    for (const auto& n : midi.notes) {
      if (n.channel != 9) {
        continue;
      }
      fill += fillDrums.contains(n.key) && n.start >= boundary - 2 * beat && n.start < boundary;
      if (crashes.contains(n.key) && std::fabs(n.start - boundary) < std::fabs(offset)) {
        offset = n.start - boundary;
      }
    }
    EXPECT_GE(fill, 4) << "snare and tom hits over the last two beats";
    EXPECT_LE(std::fabs(offset), 0.005) << "the crash is " << offset * 1000 << " ms from the cut";
  }
}

TEST(MidiReaderTest, RejectsTruncatedFiles) {
  auto file = asset_files::ReadBytes(AssetPath("music.mid"));
  ASSERT_GT(file.size(), 100u);
  for (const std::size_t keep : {std::size_t{10}, std::size_t{30}, file.size() - 5}) {
    std::vector<std::uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
    EXPECT_THROW(asset_files::ReadMidi(cut), std::runtime_error) << keep;
  }
}

}  // namespace
