/*
 * Measures and draws text through FreeType, and turns placed lines into a distance field. A Font
 * owns one library and one face, and even its const methods change that face's size and loaded
 * glyph, so one Font cannot serve two threads at once. TextDistance measures each line to centre
 * it, draws them all into one finer mask and hands that to SignedDistance.
 */
#include "tools/make_assets/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/make_assets/distance.h"

namespace assets {
namespace {

// Text is drawn this many times finer than the picture, so its distance field is smooth.
constexpr int kFine = 4;

}  // namespace

Font::Font(const char* path) {
  if (FT_Init_FreeType(&library_) != 0) {
    throw std::runtime_error("cannot start FreeType");
  }
  if (FT_New_Face(library_, path, 0, &face_) != 0) {
    // The destructor does not run when the constructor throws, so the library is released here.
    FT_Done_FreeType(library_);
    throw std::runtime_error(std::string("cannot read the font ") + path);
  }
}

Font::~Font() {
  // The face goes first, since closing the library also frees the faces it still holds.
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

// Works at the size the caller has already set. Index 0 also stands for a character the font
// lacks, so no kerning follows one. FreeType counts in 1/64 pixel: kern.x = -96 means -1.5.
double Font::Kerning(FT_UInt previous, FT_UInt glyph) const {
  if (previous == 0) {
    return 0;
  }
  FT_Vector kern{};
  FT_Get_Kerning(face_, previous, glyph, FT_KERNING_UNFITTED, &kern);
  return static_cast<double>(kern.x) / 64.0;
}

double Font::Advance(std::string_view text, int sizeX, int sizeY, double tracking) const {
  FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(sizeX), static_cast<FT_UInt>(sizeY));
  double pen = 0;
  FT_UInt previous = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const FT_UInt glyph = FT_Get_Char_Index(face_, static_cast<unsigned char>(text[i]));
    pen += Kerning(previous, glyph);
    FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING);
    // The unrounded 16.16 advance. Draw must step the pen in the same way, or centred text would
    // sit off centre.
    pen += static_cast<double>(face_->glyph->linearHoriAdvance) / 65536.0;
    // Tracking goes between letters only: 3 over the seven letters of ORDINEL adds 18.
    if (i + 1 < text.size()) {
      pen += tracking;
    }
    previous = glyph;
  }
  return pen;
}

double Font::CapHeight(int sizeY) const {
  FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(sizeY), static_cast<FT_UInt>(sizeY));
  FT_Load_Char(face_, 'H', FT_LOAD_NO_HINTING);
  return static_cast<double>(face_->glyph->metrics.horiBearingY) / 64.0;
}

void Font::Draw(Field& target, std::string_view text, int sizeX, int sizeY, double penX,
                int baseline, double tracking) const {
  FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(sizeX), static_cast<FT_UInt>(sizeY));
  double pen = penX;
  FT_UInt previous = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const FT_UInt glyph = FT_Get_Char_Index(face_, static_cast<unsigned char>(text[i]));
    pen += Kerning(previous, glyph);
    // Shift the outline by the pen's fraction so spacing does not snap to whole pixels.
    const double whole = std::floor(pen);
    // In 1/64 pixel, and not negative thanks to the floor: a pen at -0.25 gives whole = -1 and a
    // shift of 48.
    FT_Vector shift{static_cast<FT_Pos>(std::lround((pen - whole) * 64.0)), 0};
    FT_Set_Transform(face_, nullptr, &shift);
    FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int left = static_cast<int>(whole) + slot->bitmap_left;
    const int top = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int x = left + static_cast<int>(col);
        const int y = top + static_cast<int>(row);
        if (x < 0 || y < 0 || x >= target.width() || y >= target.height()) {
          continue;
        }
        const float value =
            bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + col] / 255.0f;
        // Neighbouring letters can share pixels, so their coverage adds up, capped at 1.
        target.at(x, y) = std::min(1.0f, target.at(x, y) + value);
      }
    }
    pen += static_cast<double>(slot->linearHoriAdvance) / 65536.0;
    if (i + 1 < text.size()) {
      pen += tracking;
    }
    previous = glyph;
  }
  // The shift stays on the face until cleared and would move glyphs loaded later.
  FT_Set_Transform(face_, nullptr, nullptr);
}

int Font::FitSize(std::string_view text, double width, int largest, double tracking,
                  double stretch) const {
  // The search stops at 4 even if the text is still too wide, and a largest size of 4 or less
  // comes back unmeasured.
  int size = largest;
  while (size > 4 &&
         Advance(text, size, static_cast<int>(std::lround(size * stretch)), tracking) > width) {
    --size;
  }
  return size;
}

Field TextDistance(const Font& font, int width, int height, const TextLine* lines, int count) {
  Field fine(width * kFine, height * kFine);
  for (int i = 0; i < count; ++i) {
    const TextLine& line = lines[i];
    const int sizeX = line.pixelSize * kFine;
    // Rounded before scaling, so the height is exactly kFine times the one FitSize measures: size
    // 17 with stretch 1.1 gives 19, then 76.
    const int sizeY = static_cast<int>(std::lround(line.pixelSize * line.stretch)) * kFine;
    const double tracking = line.tracking * kFine;
    const double advance = font.Advance(line.text, sizeX, sizeY, tracking);
    font.Draw(fine, line.text, sizeX, sizeY, line.centreX * kFine - advance / 2.0,
              static_cast<int>(std::lround(line.baselineY * kFine)), tracking);
  }
  return SignedDistance(fine, kFine);
}

}  // namespace assets
