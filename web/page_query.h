// What the page's address asks for, checked against the ranges the native tools take: a still
// (effect=NAME&tick=MS&frame=K&seed=S), an offline render of the tune (music=SECONDS) or the demo,
// with its options. Parameters the page does not know are left alone, as the ones a link picks up
// when it is shared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PageMode : std::uint8_t { Demo, Still, Music };

struct PageQuery {
  PageMode mode = PageMode::Demo;
  // The still's effect, its start tick, the frame to show and the tunnel texture's seed; the seed
  // also serves the demo on the virtual clock.
  std::string effect;
  std::uint32_t tick = 0;
  std::uint32_t frame = 0;
  std::uint32_t seed = 1;
  // The demo: the scene to start at (1 for the first), the virtual clock, sound off, the seconds
  // of what the audio output is given to keep, the present times and the presents to hash.
  int scene = 1;
  bool virtualClock = false;
  bool sound = true;
  std::uint32_t captureSeconds = 0;
  bool timing = false;
  std::vector<std::uint32_t> hashAt;
  // The tune's seconds to render offline.
  std::uint32_t musicSeconds = 0;
};

// The highest frame number a still shows: frame files have four digits.
constexpr std::uint32_t kLastStillFrame = 9999;

// A whole number in [minimum, maximum] written in decimal digits with nothing around them.
std::optional<std::uint32_t> ParseWholeNumber(std::string_view text, std::uint32_t minimum,
                                              std::uint32_t maximum);

// The query of the address (with or without its leading '?'), or the reason it is refused: one
// line that names the parameter and what it takes.
struct PageQueryResult {
  std::optional<PageQuery> query;
  std::string refusal;
};
PageQueryResult ParsePageQuery(std::string_view search);

// The query as the page reads it: a JSON object with its fields, or {"refusal": "..."}.
std::string PageQueryJson(const PageQueryResult& result);
