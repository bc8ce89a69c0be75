// Any bytes as a tool's command line, the words split at zero bytes: split as the tools split it,
// and every option's value taken as a number by the ranges the tools accept. An accepted number
// must be the value its decimal text says, inside its range; a refused one must be text that is
// not such a number. Nothing else may be thrown.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/arguments.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

struct Range {
  std::string_view option;
  std::uint32_t minimum;
  std::uint32_t maximum;
};

// The renderer's and the capture tool's numeric options.
constexpr Range kRanges[] = {
    {"--tick", 0, UINT32_MAX}, {"--frames", 1, 10000}, {"--seconds", 1, 85},
    {"--seed", 0, UINT32_MAX}, {"--out", 5, 5},
};

// The number the text spells in decimal, worked out digit by digit; nullopt where it is not
// digits alone or passes 64 bits.
std::optional<std::uint64_t> Decimal(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = {"ordinel-tool"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < 16; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  words.push_back(word);
  std::vector<char*> argv;
  for (std::string& w : words) {
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);

  tools::Arguments arguments;
  try {
    arguments = tools::SplitArguments(static_cast<int>(words.size()), argv.data(),
                                      {"--out", "--tick", "--frames", "--seconds", "--seed"});
  } catch (const tools::UsageError& error) {
    Require(!error.message.empty());
    return 0;
  }
  for (const auto& [option, value] : arguments.options) {
    Require(option.starts_with("--"));
    for (const Range& range : kRanges) {
      const std::optional<std::uint64_t> expected = Decimal(value);
      const bool inRange = expected && *expected >= range.minimum && *expected <= range.maximum;
      try {
        const std::uint32_t got = tools::NumberOption(option, value, range.minimum, range.maximum);
        Require(inRange && got == *expected);
      } catch (const tools::UsageError& error) {
        Require(!inRange && error.message.starts_with(option));
      }
    }
  }
  return 0;
}
