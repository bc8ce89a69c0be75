// Frames of every effect drawn from the committed pictures and reduced to hashes: one of the
// PutPixel calls in the order they are made, and one of the dithered surface. A change to an
// effect, to the tables its Init builds or to the dither that alters a pixel, or the order in
// which pixels are written, changes a hash. The hashes were taken from the straightforward code
// before any of it was made faster. A mismatch prints the whole table as it now is: when the
// committed pictures are regenerated, that table (checked against the unchanged code) is the new
// fixture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "display/display_two.h"
#include "effects/blob_effect.h"
#include "effects/bump_effect.h"
#include "effects/torus/torus_effect.h"
#include "effects/tunnel_effect.h"
#include "effects/wave_effect.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/random.h"
#include "tests/support/fnv1a.h"

namespace {

class Hash : public test_support::Fnv1a64 {
 public:
  using test_support::Fnv1a64::Add;
  void AddInt(int v) { Add(&v, sizeof v); }
};

// Hashes every call, in order, and keeps nothing else.
class CallHashDisplay final : public CDisplay {
 public:
  void PutPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b) override {
    hash.AddInt(x);
    hash.AddInt(y);
    const unsigned char colour[3] = {r, g, b};
    hash.Add(colour, sizeof colour);
  }
  void Update(HWND /*window*/) override {}
  Hash hash;
};

std::uint64_t SurfaceHash(const CDisplayTwo& display) {
  Hash hash;
  hash.Add(display.surfaceBits, 640 * 400);
  return hash.value;
}

struct FrameHashes {
  std::uint64_t calls;
  std::uint64_t surface;
};

// One effect drawn twice in step, once into each display, from its own Init onwards; the frames
// are drawn one over another as Run draws them.
template <typename Effect>
class Pair {
 public:
  Pair() {
    calls->Clear(0, 0, 0);
    dithered->Create();
    dithered->Clear(0, 0, 0);
    ResetRandom();
    OverrideRandomSeed(20261222);
    first->Init(calls.get());
    ResetRandom();
    second->Init(dithered.get());
    OverrideRandomSeed(std::nullopt);
    calls->hash = Hash{};
  }

  template <typename Draw>
  FrameHashes Frame(Draw draw) {
    draw(*first, calls.get());
    draw(*second, dithered.get());
    dithered->Update(nullptr);
    const FrameHashes result{calls->hash.value, SurfaceHash(*dithered)};
    calls->hash = Hash{};
    return result;
  }

  std::unique_ptr<CallHashDisplay> calls = std::make_unique<CallHashDisplay>();
  std::unique_ptr<CDisplayTwo> dithered = std::make_unique<CDisplayTwo>();
  std::unique_ptr<Effect> first = std::make_unique<Effect>();
  std::unique_ptr<Effect> second = std::make_unique<Effect>();
};

class FrameGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Reset();
    headless::Reset();
    headless::KeepFrames(0);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(ORDINEL_ASSETS_DIR);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    OverrideRandomSeed(std::nullopt);
  }

  // Compares with the expected table; on a mismatch prints the whole table as it now is.
  static void Check(const std::vector<FrameHashes>& actual,
                    const std::vector<FrameHashes>& expected) {
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
      same = actual[i].calls == expected[i].calls && actual[i].surface == expected[i].surface;
    }
    if (!same) {
      for (const FrameHashes& h : actual) {
        std::printf("      {0x%016llxULL, 0x%016llxULL},\n",
                    static_cast<unsigned long long>(h.calls),
                    static_cast<unsigned long long>(h.surface));
      }
    }
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_EQ(actual[i].calls, expected[i].calls) << "first hash of entry " << i;
      EXPECT_EQ(actual[i].surface, expected[i].surface) << "second hash of entry " << i;
    }
  }

  std::filesystem::path previous;
};

TEST_F(FrameGuardTest, Bump) {
  Pair<CBumpEffect> pair;
  ASSERT_GT(pair.first->bumpImage->width, 0) << "bump.bmp not loaded";
  std::vector<FrameHashes> actual;
  // Steps around the circle, one past a whole turn, and one from a long uptime.
  for (std::uint32_t t : {0U, 37U, 90U, 181U, 270U, 359U, 360U, 226050001U}) {
    actual.push_back(pair.Frame([t](CBumpEffect& e, CDisplay* d) { e.DrawFrame(d, t); }));
  }
  Check(actual, {
                    {0x39ed3f4dc67e6d44ULL, 0xf8b6b75934bcf575ULL},
                    {0xe0e6af37ec5fc1d2ULL, 0xf9d23d5c76245a0cULL},
                    {0x79f4dd67a91d08a6ULL, 0xa075b14173532522ULL},
                    {0x50f21eef585795c9ULL, 0x7446b81556bab2a8ULL},
                    {0x31992d5d504fad6cULL, 0xded3983c21367660ULL},
                    {0xb02426e13ec6b395ULL, 0x467dcd22500c25a3ULL},
                    {0x39ed3f4dc67e6d44ULL, 0xf8b6b75934bcf575ULL},
                    {0x6c1e128d4adf5cbaULL, 0x1df284d74c252845ULL},
                });
}

TEST_F(FrameGuardTest, Wave) {
  Pair<CWaveEffect> pair;
  ASSERT_GT(pair.first->maskImage->width, 0) << "games.bmp not loaded";
  std::vector<FrameHashes> actual;
  for (std::uint32_t t : {0U, 1U, 45U, 90U, 200U, 271U, 894U, 226050001U}) {
    actual.push_back(pair.Frame([t](CWaveEffect& e, CDisplay* d) { e.DrawFrame(d, t); }));
  }
  Check(actual, {
                    {0x5392eeb663495882ULL, 0x78a1f0d0ccbe76e1ULL},
                    {0x9817dfbd1365101cULL, 0x176e57af9ca7385fULL},
                    {0xc20070c4f3de245fULL, 0x34d2fd8d8eaeaaffULL},
                    {0x9f8a4a808f8af04fULL, 0xd47d4486756c4f89ULL},
                    {0xa591561f43e469ddULL, 0xfe46a6405b840c8eULL},
                    {0x52c9b85194de8aacULL, 0x2512a86e8531f36eULL},
                    {0x3215018b44253364ULL, 0x6de6676d919dae41ULL},
                    {0x643df957311954d6ULL, 0x9e6e6fb734c91ca4ULL},
                });
}

TEST_F(FrameGuardTest, Blob) {
  Pair<CBlobEffect> pair;
  std::vector<FrameHashes> actual;
  for (std::uint32_t t : {0U, 1U, 100U, 500U, 777U, 894U, 226050001U}) {
    actual.push_back(pair.Frame([t](CBlobEffect& e, CDisplay* d) { e.DrawFrame(d, t); }));
  }
  Check(actual, {
                    {0x536eb4e8f0c0f459ULL, 0x06b3183b4b59daa9ULL},
                    {0xa4bbc9284dd8da2dULL, 0xca31c45848e5adc1ULL},
                    {0x5cb1465ed94b34cdULL, 0x78abd80fed83cd59ULL},
                    {0x13b14aa191d07b19ULL, 0xa5d8927bd4bc8c1fULL},
                    {0x4e76d37d441c8e59ULL, 0xd6172a90913ff0d3ULL},
                    {0xb77b3faaa492d309ULL, 0xada71761d283311dULL},
                    {0xc3f819624eaf2f49ULL, 0x0fcfa92c901d9127ULL},
                });
}

TEST_F(FrameGuardTest, Torus) {
  Pair<CTorusEffect> pair;
  std::vector<FrameHashes> actual;
  for (int k : {0, 1, 2, 100, 500, 1000, 1699}) {
    const std::int32_t phase = kTorusStartPhase + k * kTorusPhaseStep;
    actual.push_back(pair.Frame([phase](CTorusEffect& e, CDisplay* d) { e.DrawFrame(d, phase); }));
  }
  Check(actual, {
                    {0xbcc86dde48773b57ULL, 0xc250cef85f51294cULL},
                    {0x6b5ac11a3c4a4e2fULL, 0x270495f7bddf1704ULL},
                    {0xa04aa0af5dfcf07dULL, 0x0465bfe2b44024fdULL},
                    {0x54d221b11f1e3747ULL, 0xa5aa43b2a59fcfe9ULL},
                    {0xd68703dac96c8583ULL, 0x22b4fbf3dd2c7e4dULL},
                    {0x098f0f9510961d02ULL, 0x25e9c76c095268cfULL},
                    {0x17be6c80294acc07ULL, 0x8953d8cc05dfb219ULL},
                });
}

TEST_F(FrameGuardTest, Tunnel) {
  Pair<CTunnelEffect> pair;
  ASSERT_GT(pair.first->spriteImage->width, 0) << "contents.bmp not loaded";
  std::vector<FrameHashes> actual;
  // The uptime in seconds and the picture's row: below the frame, rising into it, over it, and
  // mostly gone above it with its last plate on the frame; t = 0 and 1 give negative angle sums.
  struct Step {
    double t;
    int spriteY;
  };
  for (const Step& s : {Step{0.0, 200}, Step{1.0, 199}, Step{3.57, 150}, Step{12.0, 60},
                        Step{100.42, -20}, Step{3600.5, -150}, Step{86400.01, -1500}}) {
    actual.push_back(pair.Frame([s](CTunnelEffect& e, CDisplay* d) {
      e.sprite->y = s.spriteY;
      e.DrawFrame(d, s.t);
    }));
  }
  Check(actual, {
                    {0xa3b766845f5bf619ULL, 0x45746b397b215ff5ULL},
                    {0x0f3febcaf6a55814ULL, 0x373c7fd13f867db7ULL},
                    {0xf8c7cb9b182fab36ULL, 0x652cba158a4a31abULL},
                    {0xae841d868cf0f411ULL, 0xe8d6de8149eae188ULL},
                    {0x3b397ab7b1b47f75ULL, 0x75f54c9e819d14c5ULL},
                    {0xe777944230cb91a9ULL, 0x475dd20887fc9bf3ULL},
                    {0x7a1c5676d0fc295fULL, 0x68279f0d9f3464a9ULL},
                });
}

// What the Inits build that the frames above read only in part.
TEST_F(FrameGuardTest, InitTables) {
  ResetRandom();
  OverrideRandomSeed(20261222);
  CDisplayTwo display;
  auto tunnel = std::make_unique<CTunnelEffect>();
  tunnel->Init(&display);
  Hash tunnelHash;
  tunnelHash.Add(tunnel->texture, sizeof tunnel->texture);
  tunnelHash.Add(tunnel->distanceTable, sizeof tunnel->distanceTable);
  tunnelHash.Add(tunnel->angleTable, sizeof tunnel->angleTable);

  ResetRandom();
  auto torus = std::make_unique<CTorusEffect>();
  torus->Init(&display);
  Hash torusHash;
  torusHash.Add(torus->noise, sizeof torus->noise);
  torusHash.Add(torus->background, sizeof torus->background);
  torusHash.Add(torus->vertices, sizeof torus->vertices);
  torusHash.Add(torus->faces, sizeof torus->faces);

  auto blob = std::make_unique<CBlobEffect>();
  blob->Init(&display);
  Hash blobHash;
  blobHash.Add(blob->sineTable, sizeof blob->sineTable);

  Check({{tunnelHash.value, torusHash.value}, {blobHash.value, 0}},
        {
            {0x12941840aa76d870ULL, 0x6220b496c5fe3e1fULL},
            {0x04795d607652db45ULL, 0x0000000000000000ULL},
        });
}

}  // namespace
