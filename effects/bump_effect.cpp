#include "effects/bump_effect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "display/display_dispatch.h"
#include "display/simd.h"
#include "effects/pi.h"
#include "shell/run_protocol.h"

namespace {

constexpr int kLightSize = 256;

bool Covers(const CBMPImage* image, int columns, int rows) {
  return image != nullptr && image->rows != nullptr && image->width >= columns &&
         image->height >= rows;
}

// A byte of pixel (x, y), or 0 where the image has no such pixel.
unsigned char ByteAt(const CBMPImage* image, int x, int y, int channel) {
  if (image == nullptr || image->rows == nullptr || x < 0 || y < 0 || x >= image->width ||
      y >= image->height) {
    return 0;
  }
  return image->rows[y][3 * x + channel];
}

constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;

// The inner loop, once with every read straight from the row tables (all images large enough)
// and once with each read checked against its image.
template <bool kChecked>
void DrawLit(CDisplay* display, const CBMPImage* bump, const CBMPImage* light, const CBMPImage* map,
             BumpLight position) {
  const auto read = [](const CBMPImage* image, int x, int y, int channel) -> int {
    if constexpr (kChecked) {
      return ByteAt(image, x, y, channel);
    } else {
      return image->rows[y][3 * x + channel];
    }
  };
  const int w = display->width;
  const int h = display->height;
  for (int x = 1; x < w - 1; ++x) {
    for (int y = 1; y < h - 1; ++y) {
      const int hr = read(bump, x + 1, y, kRed);
      const int hl = read(bump, x - 1, y, kRed);
      const int hb = read(bump, x, y + 1, kRed);
      const int ha = read(bump, x, y - 1, kRed);
      int u = (hr - hl) - (x - position.x) + 127;
      int v = (hb - ha) - (y - position.y) + 127;
      // Out of range goes to 0, not to the nearest end. The tables are filled right after, so they
      // are made without zeroing.
      if (u < 0 || u > 255) {
        u = 0;
      }
      if (v < 0 || v > 255) {
        v = 0;
      }
      // The horizontal term selects the light image's row, the vertical term its column.
      const int l = read(light, v, u, kRed);
      if (l == 0) {
        display->PutPixel(x, y, 0, 0, 0);
        continue;
      }
      display->PutPixel(x, y, LitChannel(read(map, x, y, kRed), l),
                        LitChannel(read(map, x, y, kGreen), l),
                        LitChannel(read(map, x, y, kBlue), l));
    }
  }
}

// The distance in bytes from each row to the next, where every row lies that far from the one
// before (always so for a loaded section, which may be stored bottom-up); 0 where they do not.
std::ptrdiff_t RowStride(const CBMPImage* image) {
  if (image->height < 2) {
    return 0;
  }
  const auto address = [&](int y) { return reinterpret_cast<std::uintptr_t>(image->rows[y]); };
  const auto stride = static_cast<std::ptrdiff_t>(address(1) - address(0));
  for (int y = 2; y < image->height; ++y) {
    if (static_cast<std::ptrdiff_t>(address(y) - address(y - 1)) != stride) {
      return 0;
    }
  }
  return stride;
}

// LitChannel for every value and light, built by the compiler.
constexpr auto kLit = [] {
  std::array<std::array<unsigned char, 256>, 256> lit{};
  for (int light = 0; light < 256; ++light) {
    for (int value = 0; value < 256; ++value) {
      lit[static_cast<std::size_t>(light)][static_cast<std::size_t>(value)] =
          LitChannel(value, light);
    }
  }
  return lit;
}();

// The light's row for every u and its column offset for every v that a frame can produce, for a
// light at `position` over a w × h frame: u = (hr − hl) − (x − lx) + 127 and v = (hb − ha) −
// (y − ly) + 127 over the drawn pixels. Out of range goes to 0, not to the nearest end. The
// tables are filled as they are made, so they are made without zeroing.
struct LightTables {
  using LightRow = const unsigned char*;

  LightTables(const CBMPImage* light, BumpLight position, int w, int h)
      : uLow(-255 - (w - 2 - position.x) + 127),
        uHigh(255 - (1 - position.x) + 127),
        vLow(-255 - (h - 2 - position.y) + 127),
        vHigh(255 - (1 - position.y) + 127),
        rowOfU(new LightRow[static_cast<std::size_t>(uHigh - uLow + 1)]),
        columnOfV(new std::ptrdiff_t[static_cast<std::size_t>(vHigh - vLow + 1)]) {
    for (int u = uLow; u <= uHigh; ++u) {
      rowOfU[static_cast<std::size_t>(u - uLow)] = light->rows[u < 0 || u > 255 ? 0 : u] + kRed;
    }
    for (int v = vLow; v <= vHigh; ++v) {
      columnOfV[static_cast<std::size_t>(v - vLow)] = v < 0 || v > 255 ? 0 : 3 * v;
    }
  }

  int uLow;
  int uHigh;
  int vLow;
  int vHigh;
  std::unique_ptr<LightRow[]> rowOfU;
  std::unique_ptr<std::ptrdiff_t[]> columnOfV;
};

// DrawLit<false> for a relief and a colour image whose rows are evenly spaced by the same stride,
// as two loaded sections of one size are. Each column reads both pictures at one running offset
// from the column's start. The range test of u and v and the light's row and column addressing
// come from two small tables made for the frame's span of u and v. A kFixedStride other than 0
// is the stride known when compiling, which lets every read of a column use one pointer.
template <std::ptrdiff_t kFixedStride, typename Display>
void DrawLitStrided(Display* display, const CBMPImage* bump, const CBMPImage* light,
                    const CBMPImage* map, BumpLight position, std::ptrdiff_t runtimeStride) {
  const std::ptrdiff_t stride = kFixedStride != 0 ? kFixedStride : runtimeStride;
  const int w = display->width;
  const int h = display->height;
  const LightTables tables(light, position, w, h);
  const int uLow = tables.uLow;
  const int vLow = tables.vLow;
  const auto& lightRowOfU = tables.rowOfU;
  const auto& lightColumnOfV = tables.columnOfV;
  for (int x = 1; x < w - 1; ++x) {
    // The red byte of relief pixel (x, 1) and colour pixel (x, 1); row y is (y − 1) × stride
    // further on, and the rows above and below are one stride either side.
    const unsigned char* relief = bump->rows[1] + 3 * std::ptrdiff_t{x} + kRed;
    const unsigned char* colour = map->rows[1] + 3 * std::ptrdiff_t{x};
    // u and v less their height differences, as indices into the tables.
    const unsigned char* const* lightRow = lightRowOfU.get() + (127 - (x - position.x) - uLow);
    const std::ptrdiff_t* lightColumn = lightColumnOfV.get() + (127 - (1 - position.y) - vLow);
    // Pixel (x, y) at offset (y − 1) × stride, with columnOfDv[dv] its light column.
    const auto put = [&](int y, std::ptrdiff_t offset, const std::ptrdiff_t* columnOfDv) {
      const unsigned char* r = relief + offset;
      const std::ptrdiff_t du = std::ptrdiff_t{r[3]} - r[-3];
      const std::ptrdiff_t dv = std::ptrdiff_t{r[stride]} - r[-stride];
      const int l = lightRow[du][columnOfDv[dv]];
      if (l == 0) {
        display->PutPixel(x, y, 0, 0, 0);
      } else {
        const std::array<unsigned char, 256>& lit = kLit[static_cast<std::size_t>(l)];
        const unsigned char* c = colour + offset;
        display->PutPixel(x, y, lit[c[kRed]], lit[c[kGreen]], lit[c[kBlue]]);
      }
    };
    // Two rows a step halve the loop's own instructions.
    int y = 1;
    std::ptrdiff_t offset = 0;
    for (; y + 1 < h - 1; y += 2, offset += 2 * stride, lightColumn -= 2) {
      put(y, offset, lightColumn);
      put(y + 1, offset + stride, lightColumn - 1);
    }
    if (y < h - 1) {
      put(y, offset, lightColumn);
    }
  }
}

#if ORDINEL_SSE2
// LitChannel of eight pixels' colours at once. A brightness a = L × 100 div 256 scales a byte as
// v × a div 100; v × a is at most 25245, and for every such product x div 100 equals
// (x × 5243) div 2^19, the multiply-high by 5243 shifted down by 3.
class LitScaler {
 public:
  // Colour pixels x .. x + 7 of a row (three bytes each; eight bytes are read from each of the
  // four pixel pairs, so two bytes beyond the eighth pixel) into frame pixels x .. x + 7 (four
  // bytes each, the unused byte overwritten), by the brightnesses lights[0 .. 7].
  static void Scale8(const unsigned char* colour, const std::uint16_t* lights, unsigned char* out) {
    const __m128i lights8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lights));
    const __m128i a = _mm_srli_epi16(_mm_mullo_epi16(lights8, _mm_set1_epi16(100)), 8);
    const __m128i low = _mm_unpacklo_epi16(a, a);
    const __m128i high = _mm_unpackhi_epi16(a, a);
    const __m128i first = _mm_packus_epi16(Pair(colour, _mm_unpacklo_epi32(low, low)),
                                           Pair(colour + 6, _mm_unpackhi_epi32(low, low)));
    const __m128i second = _mm_packus_epi16(Pair(colour + 12, _mm_unpacklo_epi32(high, high)),
                                            Pair(colour + 18, _mm_unpackhi_epi32(high, high)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
  }

 private:
  // Two pixels' bytes in 16-bit lanes, blue, green, red and the next byte each, scaled by the
  // lanes' brightnesses.
  static __m128i Pair(const unsigned char* colour, __m128i a) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(colour));
    const __m128i pixels = _mm_unpacklo_epi32(bytes, _mm_srli_epi64(bytes, 24));
    const __m128i product = _mm_mullo_epi16(_mm_unpacklo_epi8(pixels, _mm_setzero_si128()), a);
    return _mm_srli_epi16(_mm_mulhi_epu16(product, _mm_set1_epi16(5243)), 3);
  }
};
#endif

#if ORDINEL_SSE2
// The brightness of one row's pixels 1 .. w − 2, eight at a time: the relief's heights are kept
// as plain 16-bit rows (each relief row copied once a frame, three rows at hand), u and v are
// computed in 16-bit lanes, and only the read of the light image is left to each pixel.
class RowLighter {
 public:
  // Room for a frame row of `capacity` pixels; reads of eight lanes may run past the last one.
  // The light's rows lie `lightStride` bytes apart.
  RowLighter(const CBMPImage* light, std::ptrdiff_t lightStride, int capacity)
      : capacity_(static_cast<std::size_t>(capacity) + kSlack),
        heights_(new std::int16_t[3 * capacity_]()),
        offsets_(new std::int32_t[capacity_]),
        lightRed_(light->rows[0] + kRed),
        lightStride_(static_cast<std::int16_t>(lightStride)) {}

  // Whether a light with rows this far apart can be addressed by 16-bit lanes.
  static bool Fits(std::ptrdiff_t lightStride) {
    return lightStride != 0 && lightStride >= -32768 && lightStride <= 32767;
  }

  // The relief's heights of row y, into the slot that row y − 3 used.
  void TakeRow(const CBMPImage* bump, int y, int w) {
    std::int16_t* heights = Heights(y);
    const unsigned char* red = bump->rows[y] + kRed;
    // Eight a step, each at a fixed distance from the step's start.
    int x = 0;
    for (; x + 8 <= w; x += 8, red += 24) {
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) {
        heights[x + k] = red[3 * k];
      }
    }
    for (; x < w; ++x, red += 3) {
      heights[x] = *red;
    }
  }

  // Brightnesses of pixels 1 .. w − 2 of row y (rows y − 1 .. y + 1 taken) into out[1 .. w − 2].
  void Light(int y, int w, BumpLight position, std::uint16_t* out) const {
    const std::int16_t* above = Heights(y - 1);
    const std::int16_t* row = Heights(y);
    const std::int16_t* below = Heights(y + 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i factors = _mm_set1_epi32(
        static_cast<std::int32_t>((3U << 16) | static_cast<std::uint16_t>(lightStride_)));
    // u = (hr − hl) + (lx − x + 127) with x = column + lane; v = (hb − ha) + (ly − y + 127).
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i uBase =
        _mm_sub_epi16(_mm_set1_epi16(static_cast<std::int16_t>(position.x + 127 - 1)), lanes);
    const __m128i vBase = _mm_set1_epi16(static_cast<std::int16_t>(position.y - y + 127));
    const auto heights = [](const std::int16_t* p) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    // Out of range goes to 0, not to the nearest end: a lane is in 0 .. 255 exactly when its
    // high byte, taken unsigned, is 0.
    const auto inRange = [&](__m128i a) {
      return _mm_and_si128(_mm_cmpeq_epi16(_mm_srli_epi16(a, 8), zero), a);
    };
    std::int32_t* offsets = offsets_.get();
    for (int x = 1; x < w - 1; x += 8, uBase = _mm_sub_epi16(uBase, _mm_set1_epi16(8))) {
      const __m128i u =
          inRange(_mm_add_epi16(_mm_sub_epi16(heights(row + x + 1), heights(row + x - 1)), uBase));
      const __m128i v =
          inRange(_mm_add_epi16(_mm_sub_epi16(heights(below + x), heights(above + x)), vBase));
      // The horizontal term selects the light image's row, the vertical term its column (three
      // bytes a pixel): u × stride + 3v, one multiply-add of the lanes' (u, v) pairs.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + x),
                       _mm_madd_epi16(_mm_unpacklo_epi16(u, v), factors));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + x + 4),
                       _mm_madd_epi16(_mm_unpackhi_epi16(u, v), factors));
    }
    const unsigned char* lightRed = lightRed_;
    int x = 1;
    for (; x + 8 <= w - 1; x += 8) {
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) {
        out[x + k] = lightRed[offsets[x + k]];
      }
    }
    for (; x < w - 1; ++x) {
      out[x] = lightRed[offsets[x]];
    }
  }

 private:
  static constexpr std::size_t kSlack = 16;

  std::int16_t* Heights(int y) const {
    return heights_.get() + static_cast<std::size_t>(y % 3) * capacity_;
  }

  std::size_t capacity_;
  std::unique_ptr<std::int16_t[]> heights_;
  std::unique_ptr<std::int32_t[]> offsets_;
  const unsigned char* lightRed_;
  std::int16_t lightStride_;
};
#endif

// DrawLitStrided for the program's own display, row by row: the brightness of every pixel of a
// row first, then the row's colours scaled together and written straight into the frame.
template <std::ptrdiff_t kFixedStride>
void DrawLitRows(CDisplayTwo* display, const CBMPImage* bump, const CBMPImage* light,
                 const CBMPImage* map, BumpLight position, std::ptrdiff_t runtimeStride,
                 [[maybe_unused]] std::ptrdiff_t lightStride) {
  const std::ptrdiff_t stride = kFixedStride != 0 ? kFixedStride : runtimeStride;
  const int w = display->width;
  const int h = display->height;
  // A local array: the relief's bytes cannot alias it, so a read of them survives a store here.
  std::array<std::uint16_t, sizeof display->frame[0] / sizeof display->frame[0][0]> lights;
#if ORDINEL_SSE2
  // Eight pixels are scaled together while the last of their colour reads stays inside the
  // row's own pixels.
  const int scaledEnd = std::min(w - 1, map->width - 1);
  RowLighter lighter(light, lightStride, static_cast<int>(lights.size()));
  lighter.TakeRow(bump, 0, w);
  lighter.TakeRow(bump, 1, w);
#else
  const LightTables tables(light, position, w, h);
  const int uLow = tables.uLow;
  const int vLow = tables.vLow;
  const auto& lightRowOfU = tables.rowOfU;
  const auto& lightColumnOfV = tables.columnOfV;
#endif
  for (int y = 1; y < h - 1; ++y) {
    const std::ptrdiff_t offset = (y - 1) * stride;
    const unsigned char* colour = map->rows[1] + offset;
#if ORDINEL_SSE2
    lighter.TakeRow(bump, y + 1, w);
    lighter.Light(y, w, position, lights.data());
#else
    const unsigned char* relief = bump->rows[1] + offset + kRed;
    const std::ptrdiff_t* columnOfDv = lightColumnOfV.get() + (127 - (y - position.y) - vLow);
    const unsigned char* const* lightRow = lightRowOfU.get() + (127 - (1 - position.x) - uLow);
    std::uint16_t* brightness = lights.data();
    const auto take = [&](int x, const unsigned char* const* rowOfDu) {
      const unsigned char* r = relief + 3 * std::ptrdiff_t{x};
      const std::ptrdiff_t du = std::ptrdiff_t{r[3]} - r[-3];
      const std::ptrdiff_t dv = std::ptrdiff_t{r[stride]} - r[-stride];
      brightness[x] = rowOfDu[du][columnOfDv[dv]];
    };
    // Four pixels a step, unrolled, leave little of the loop's own instructions.
    int column = 1;
    for (; column + 4 <= w - 1; column += 4, lightRow -= 4) {
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) {
        take(column + k, lightRow - k);
      }
    }
    for (; column < w - 1; ++column, --lightRow) {
      take(column, lightRow);
    }
#endif
    int x = 1;
#if ORDINEL_SSE2
    unsigned char* out = display->frame[y][0];
    for (; x + 8 <= scaledEnd; x += 8) {
      LitScaler::Scale8(colour + 3 * std::ptrdiff_t{x}, lights.data() + x, out + 4 * x);
    }
#endif
    for (; x < w - 1; ++x) {
      const std::array<unsigned char, 256>& lit = kLit[lights[static_cast<std::size_t>(x)]];
      const unsigned char* c = colour + 3 * std::ptrdiff_t{x};
      display->PutPixel(x, y, lit[c[kRed]], lit[c[kGreen]], lit[c[kBlue]]);
    }
  }
}

// The row form serves the program's display; every other display keeps the column order of its
// PutPixel calls.
template <std::ptrdiff_t kFixedStride>
void DrawLitStrided(CDisplayTwo* display, const CBMPImage* bump, const CBMPImage* light,
                    const CBMPImage* map, BumpLight position, std::ptrdiff_t runtimeStride) {
  // A row's brightnesses are kept for as many pixels as the frame holds in a row.
  bool rows =
      display->width <= static_cast<int>(sizeof display->frame[0] / sizeof display->frame[0][0]);
  const std::ptrdiff_t lightStride = RowStride(light);
#if ORDINEL_SSE2
  // The light is read at offsets from its first row.
  rows = rows && RowLighter::Fits(lightStride);
#endif
  if (rows) {
    DrawLitRows<kFixedStride>(display, bump, light, map, position, runtimeStride, lightStride);
  } else {
    DrawLitStrided<kFixedStride, CDisplay>(display, bump, light, map, position, runtimeStride);
  }
}

}  // namespace

void CBumpEffect::Init(CDisplay* /*display*/) {
  bumpImage = std::make_unique<CBMPImage>();
  bumpImage->Load("bump.bmp");
  lightImage = std::make_unique<CBMPImage>();
  lightImage->Load("light.bmp");
  mapImage = std::make_unique<CBMPImage>();
  mapImage->Load("map.bmp");
}

BumpLight CBumpEffect::LightPosition(int degrees, int frameWidth, int frameHeight) {
  // Both conversions truncate toward zero.
  const double r = Radians(degrees);
  return BumpLight{static_cast<int>(std::cos(r) * 85.0) + frameWidth / 2,
                   static_cast<int>(std::sin(r) * 45.0) + frameHeight / 2};
}

void CBumpEffect::DrawFrame(CDisplay* display, std::uint32_t t) {
  angle = static_cast<int>(t % 360U);
  const BumpLight position = LightPosition(angle, display->width, display->height);
  const int w = display->width;
  const int h = display->height;
  // The relief is read one pixel beyond the drawn area, the colour only under it.
  if (Covers(bumpImage.get(), w, h) && Covers(lightImage.get(), kLightSize, kLightSize) &&
      Covers(mapImage.get(), w - 1, h - 1)) {
    const std::ptrdiff_t stride = RowStride(bumpImage.get());
    if (h >= 3 && stride != 0 && RowStride(mapImage.get()) == stride) {
      WithDisplay(display, [&](auto* d) {
        // Rows of 320 pixels stored bottom-up, as the program's pictures are.
        if (stride == -960) {
          DrawLitStrided<-960>(d, bumpImage.get(), lightImage.get(), mapImage.get(), position,
                               stride);
        } else {
          DrawLitStrided<0>(d, bumpImage.get(), lightImage.get(), mapImage.get(), position, stride);
        }
      });
    } else {
      DrawLit<false>(display, bumpImage.get(), lightImage.get(), mapImage.get(), position);
    }
  } else {
    DrawLit<true>(display, bumpImage.get(), lightImage.get(), mapImage.get(), position);
  }
}

void CBumpEffect::Start(CDisplay* display, const FrameClock& /*clock*/) {
  // The border is never drawn by a frame, so it keeps the black of this one clear.
  display->Clear(0, 0, 0);
}

void CBumpEffect::Draw(CDisplay* display, const FrameClock& clock) {
  DrawFrame(display, clock.Now() / 19);
}

void CBumpEffect::Step() {}

bool CBumpEffect::Run(CWindow* window, CDisplay* display, int seconds) {
  return RunAnimation(window, display, seconds, this);
}
