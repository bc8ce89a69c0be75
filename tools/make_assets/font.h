// Text through FreeType from a TrueType file, unhinted so the shapes come straight from the
// outlines at any size.
#pragma once

#include <string_view>

#include "tools/make_assets/raster.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace assets {

class Font {
 public:
  explicit Font(const char* path);  // throws std::runtime_error when the file cannot be read
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Sizes are the em square's width and height in pixels; a taller height gives narrow letters.
  // Width of the text's pen advance in pixels, with `tracking` extra pixels between letters.
  double Advance(std::string_view text, int sizeX, int sizeY, double tracking = 0) const;
  // Height of a capital letter above the baseline, in pixels.
  double CapHeight(int sizeY) const;
  // Adds the text's coverage (0 to 1) into target, pen starting at (penX, baseline).
  void Draw(Field& target, std::string_view text, int sizeX, int sizeY, double penX, int baseline,
            double tracking = 0) const;
  // The largest size, up to `largest`, at which the text fits in `width` pixels.
  int FitSize(std::string_view text, double width, int largest, double tracking = 0,
              double stretch = 1) const;

 private:
  // The kerning, in pixels, between two glyph indices at the current size; 0 after no glyph.
  double Kerning(unsigned previous, unsigned glyph) const;

  FT_LibraryRec_* library_ = nullptr;
  FT_FaceRec_* face_ = nullptr;
};

// One line of text placed on a picture: centred on centreX, baseline at baselineY (picture
// pixels).
struct TextLine {
  std::string_view text;
  int pixelSize;
  double centreX;
  double baselineY;
  double tracking = 0;
  double stretch = 1;  // letter height over the font's own
};

// Signed distance to the text of the lines, over a width x height picture.
Field TextDistance(const Font& font, int width, int height, const TextLine* lines, int count);

}  // namespace assets
