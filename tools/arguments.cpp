#include "tools/arguments.h"

#include <charconv>

namespace tools {

std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t minimum,
                                         std::uint64_t maximum) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc{} || stop != end || value < minimum || value > maximum) {
    return std::nullopt;
  }
  return value;
}

}  // namespace tools
