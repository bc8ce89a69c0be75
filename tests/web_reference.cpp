// The whole program on the headless host in virtual time, without sound, with the tunnel's seed
// fixed: what the browser test's virtual-clock run of the page must match. Prints the number of
// presents and, for each present number asked for, the FNV-1a hash of the picture as the canvas
// holds it (red, green, blue and 255 for every pixel, top row first). Run from the folder with the
// data files:
//   web_reference SEED PRESENT...
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/api/win32.h"
#include "platform/hosts/headless/headless_host.h"
#include "platform/testing.h"
#include "shell/random.h"
#include "tests/support/fnv1a.h"

namespace {

std::uint32_t PictureHash(const headless::Frame& frame) {
  test_support::Fnv1a32 hash;
  for (const std::uint8_t index : frame.indices) {
    const std::uint32_t rgb = frame.palette[index];
    hash.Add(static_cast<std::uint8_t>(rgb >> 16));
    hash.Add(static_cast<std::uint8_t>(rgb >> 8));
    hash.Add(static_cast<std::uint8_t>(rgb));
    hash.Add(0xFF);
  }
  return hash.value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: web_reference SEED PRESENT...\n");
    return 2;
  }
  std::set<unsigned long> wanted;
  for (int i = 2; i < argc; ++i) {
    wanted.insert(std::strtoul(argv[i], nullptr, 10));
  }
  platform::Reset();
  headless::Reset();
  headless::KeepFrames(0);
  headless::SetAudioAvailable(false);
  ResetRandom();
  OverrideRandomSeed(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)));
  unsigned long presents = 0;
  headless::OnPresent([&](const headless::Frame& frame) {
    ++presents;
    if (wanted.contains(presents)) {
      std::printf("hash %lu %08x\n", presents, PictureHash(frame));
    }
  });
  char emptyCommandLine[] = "";
  const int status = WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOW);
  std::printf("presents %lu\nstatus %d\n", presents, status);
  return 0;
}
