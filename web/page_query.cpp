/*
 * Turns the query part of the page's address into a checked PageQuery or a single reason for
 * refusing it, and writes either as JSON. Split cuts and decodes the text into a map of known
 * names, then Parse picks the mode, checks that each parameter goes with it and converts the
 * values. All the helpers report to one shared Refusal and return a usable value even after
 * refusing, so parsing runs to its end without exceptions. ParsePageQuery then looks at the reason
 * to decide which half of the result to fill.
 */
#include "web/page_query.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

#include "app/effect_table.h"

namespace {

// The part of a refused value that the reason quotes.
constexpr std::size_t kQuotedLength = 40;

// The value of a hex digit in either case, or −1 for any other character, which Decode uses as its
// test.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Form decoding as the browser's own: '+' is a space, %XX a byte, and a '%' without two hex
// digits after it stands for itself.
std::string Decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      // "%41" gives 4 × 16 + 1 = 65, the letter A. The bound makes sure both digits exist before
      // they are read, so "%4" at the end is copied as it stands.
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::string Quoted(const std::string& value) {
  if (value.size() <= kQuotedLength) {
    return "'" + value + "'";
  }
  return "'" + value.substr(0, kQuotedLength) + "...'";
}

// Which modes a parameter goes with.
enum Modes : unsigned { kDemo = 1, kStill = 2, kMusic = 4 };

// A name as it appears in the address, with the Modes bits it goes with joined by OR.
struct Parameter {
  std::string_view name;
  unsigned modes;
};

// Split drops any name not listed here, so a new parameter needs an entry in this table as well as
// a branch in Parse.
constexpr Parameter kParameters[] = {
    {"effect", kStill}, {"tick", kStill},  {"frame", kStill}, {"seed", kStill | kDemo},
    {"music", kMusic},  {"scene", kDemo},  {"clock", kDemo},  {"sound", kDemo},
    {"capture", kDemo}, {"timing", kDemo}, {"hash", kDemo},
};

// Joins the words of all bits set: for seed, "a still (effect=NAME) or the demo".
std::string ModeWords(unsigned modes) {
  std::string words;
  for (const auto& [mode, text] :
       {std::pair{kStill, "a still (effect=NAME)"},
        std::pair{kMusic, "the tune alone (music=SECONDS)"}, std::pair{kDemo, "the demo"}}) {
    if ((modes & mode) != 0) {
      words += words.empty() ? text : std::string(" or ") + text;
    }
  }
  return words;
}

// The first reason an address is refused; later checks go on with default values, and only the
// first reason is given. (The web build has no exceptions.)
struct Refusal {
  std::string reason;
  void Refuse(const std::string& why) {
    if (reason.empty()) {
      reason = why;
    }
  }
};

// The value if it is a whole number in the inclusive range; otherwise it refuses and returns the
// minimum, which keeps later checks within range.
std::uint32_t Number(Refusal& refusal, const std::string& name, const std::string& value,
                     std::uint32_t minimum, std::uint32_t maximum, std::string_view why = {}) {
  const auto parsed = ParseWholeNumber(value, minimum, maximum);
  if (!parsed) {
    std::string reason = name + " takes a whole number from " + std::to_string(minimum) + " to " +
                         std::to_string(maximum) + ", not " + Quoted(value);
    if (!why.empty()) {
      reason += " (" + std::string(why) + ")";
    }
    refusal.Refuse(reason);
    return minimum;
  }
  return *parsed;
}

bool Switch(Refusal& refusal, const std::string& name, const std::string& value) {
  if (value != "0" && value != "1") {
    refusal.Refuse(name + " takes 0 or 1, not " + Quoted(value));
  }
  return value == "1";
}

// A list such as "3,10" gives 3 and 10. An empty value gives an empty list without a refusal, as
// the loop does not run.
std::vector<std::uint32_t> Numbers(Refusal& refusal, const std::string& name,
                                   const std::string& value) {
  std::vector<std::uint32_t> numbers;
  std::string_view rest = value;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const auto number =
        ParseWholeNumber(rest.substr(0, comma), 1, std::numeric_limits<std::uint32_t>::max());
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    // A trailing comma leaves nothing to parse and would end the loop unnoticed, so it is caught
    // here.
    if (!number || (comma != std::string_view::npos && rest.empty())) {
      refusal.Refuse(name + " takes present numbers from 1 up, separated by commas, not " +
                     Quoted(value));
      return {};
    }
    numbers.push_back(*number);
  }
  return numbers;
}

// The known parameters by name, each given once; the others are dropped.
std::map<std::string, std::string> Split(Refusal& refusal, std::string_view search) {
  if (search.starts_with('?')) {
    search.remove_prefix(1);
  }
  std::map<std::string, std::string> given;
  while (!search.empty()) {
    // Without another '&' the pair runs to the end of the text; the step past it below is cut to
    // the text's length for the same reason.
    const std::size_t end = std::min(search.find('&'), search.size());
    const std::string_view pair = search.substr(0, end);
    search.remove_prefix(std::min(end + 1, search.size()));
    const std::size_t equals = pair.find('=');
    // Decoding comes after the cuts at '&' and '=', so an encoded %26 or %3D stays part of its
    // name or value.
    const std::string name = Decode(pair.substr(0, equals));
    const std::string value =
        equals == std::string_view::npos ? std::string() : Decode(pair.substr(equals + 1));
    bool known = false;
    for (const Parameter& parameter : kParameters) {
      known = known || parameter.name == name;
    }
    // emplace keeps the first value and reports false for a repeat. Unknown names stop at the
    // first condition, so repeating them is not refused.
    if (known && !given.emplace(name, value).second) {
      refusal.Refuse(name + " is given more than once");
    }
  }
  return given;
}

PageQuery Parse(Refusal& refusal, std::string_view search) {
  const std::map<std::string, std::string> given = Split(refusal, search);
  PageQuery query;
  if (given.contains("effect") && given.contains("music")) {
    refusal.Refuse("effect (a still) and music (the tune alone) cannot be asked for together");
  }
  // The mode has to be settled before the values are read, because the next loop checks every
  // parameter against it. With both effect and music, already refused above, it counts as a still.
  query.mode = given.contains("effect")  ? PageMode::Still
               : given.contains("music") ? PageMode::Music
                                         : PageMode::Demo;
  const unsigned mode = query.mode == PageMode::Still   ? kStill
                        : query.mode == PageMode::Music ? kMusic
                                                        : kDemo;
  for (const Parameter& parameter : kParameters) {
    const std::string name(parameter.name);
    if (given.contains(name) && (parameter.modes & mode) == 0) {
      refusal.Refuse(name + " goes with " + ModeWords(parameter.modes) + ", not with " +
                     ModeWords(mode));
    }
  }
  const int demoSeconds = DemoSeconds();
  const std::string secondsWhy = "the demo is over after " + std::to_string(demoSeconds) + " s";
  // The map goes through names in alphabetical order, so with several bad values the reason given
  // is for the first by name, not the first in the address.
  for (const auto& [name, value] : given) {
    if (name == "effect") {
      for (const EffectEntry& effect : Effects()) {
        if (effect.name == value) {
          query.effect = value;
        }
      }
      // Only a name found in the table is copied into the query, so an empty effect here means
      // that none matched.
      if (query.effect.empty()) {
        refusal.Refuse("effect takes one of " + EffectNames(", ") + ", not " + Quoted(value));
      }
    } else if (name == "tick") {
      query.tick = Number(refusal, name, value, 0, std::numeric_limits<std::uint32_t>::max());
    } else if (name == "frame") {
      query.frame =
          Number(refusal, name, value, 0, kLastStillFrame, "frame numbers have four digits");
    } else if (name == "seed") {
      query.seed = Number(refusal, name, value, 0, std::numeric_limits<std::uint32_t>::max());
    } else if (name == "music") {
      // The limit is one second past the demo's length: a demo of 100 s would accept 101.
      query.musicSeconds =
          Number(refusal, name, value, 1, static_cast<std::uint32_t>(demoSeconds) + 1, secondsWhy);
    } else if (name == "scene") {
      query.scene = static_cast<int>(Number(
          refusal, name, value, 1, static_cast<std::uint32_t>(Effects().size()), "one a scene"));
    } else if (name == "clock") {
      if (value != "virtual") {
        refusal.Refuse("clock takes 'virtual' or is left out, not " + Quoted(value));
      }
      query.virtualClock = true;
    } else if (name == "sound") {
      query.sound = Switch(refusal, name, value);
    } else if (name == "capture") {
      query.captureSeconds =
          Number(refusal, name, value, 1, static_cast<std::uint32_t>(demoSeconds) + 1, secondsWhy);
    } else if (name == "timing") {
      query.timing = Switch(refusal, name, value);
    } else if (name == "hash") {
      query.hashAt = Numbers(refusal, name, value);
    }
  }
  // Stands after the loop because it depends on two parameters, whose values must both have been
  // read.
  if (query.mode == PageMode::Demo && given.contains("seed") && !query.virtualClock) {
    refusal.Refuse("seed sets the tunnel's texture on the virtual clock only (clock=virtual)");
  }
  return query;
}

void AppendJsonString(std::string& json, std::string_view text) {
  json += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      // The cast matters where char is signed: a byte from 0x80 up would be negative and be taken
      // for a control character.
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      json += "\\u00";
      json += kHex[(c >> 4) & 0xF];
      json += kHex[c & 0xF];
    } else {
      json += c;
    }
  }
  json += '"';
}

}  // namespace

std::optional<std::uint32_t> ParseWholeNumber(std::string_view text, std::uint32_t minimum,
                                              std::uint32_t maximum) {
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes a leading minus sign for signed types only, and no plus sign or space.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The stop position catches trailing characters, as in "12a"; the error code catches text
  // without a digit and values past 32 bits, such as 4294967296.
  if (text.empty() || error != std::errc{} || stop != end || value < minimum || value > maximum) {
    return std::nullopt;
  }
  return value;
}

PageQueryResult ParsePageQuery(std::string_view search) {
  Refusal refusal;
  PageQuery query = Parse(refusal, search);
  // Every refusal has a non-empty reason, so an empty one means success. The result holds either a
  // query or a reason, not both.
  if (!refusal.reason.empty()) {
    return PageQueryResult{std::nullopt, refusal.reason};
  }
  return PageQueryResult{std::move(query), {}};
}

std::string PageQueryJson(const PageQueryResult& result) {
  std::string json = "{";
  // A refused query gives an object with the refusal alone, so a reader can tell the two forms
  // apart by that key.
  if (!result.query) {
    json += "\"refusal\":";
    AppendJsonString(json, result.refusal);
    return json + "}";
  }
  const PageQuery& query = *result.query;
  json += "\"mode\":";
  AppendJsonString(json, query.mode == PageMode::Still   ? "still"
                         : query.mode == PageMode::Music ? "music"
                                                         : "demo");
  json += ",\"effect\":";
  AppendJsonString(json, query.effect);
  json += ",\"tick\":" + std::to_string(query.tick);
  json += ",\"frame\":" + std::to_string(query.frame);
  json += ",\"seed\":" + std::to_string(query.seed);
  json += ",\"scene\":" + std::to_string(query.scene);
  // The std::string is needed because two character pointers cannot be added.
  json += std::string(",\"virtualClock\":") + (query.virtualClock ? "true" : "false");
  json += std::string(",\"sound\":") + (query.sound ? "true" : "false");
  json += ",\"captureSeconds\":" + std::to_string(query.captureSeconds);
  json += std::string(",\"timing\":") + (query.timing ? "true" : "false");
  json += ",\"hashAt\":[";
  for (std::size_t i = 0; i < query.hashAt.size(); ++i) {
    json += (i == 0 ? "" : ",") + std::to_string(query.hashAt[i]);
  }
  json += "],\"musicSeconds\":" + std::to_string(query.musicSeconds);
  return json + "}";
}
