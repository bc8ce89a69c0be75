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

std::uint32_t NumberOption(const std::string& option, const std::string& value,
                           std::uint32_t minimum, std::uint32_t maximum) {
  const auto parsed = ParseNumber(value, minimum, maximum);
  if (!parsed) {
    std::string message = option + " takes a whole number from ";
    message += std::to_string(minimum) + " to " + std::to_string(maximum);
    message += ", not '" + value + "'";
    throw UsageError{message};
  }
  return static_cast<std::uint32_t>(*parsed);
}

}  // namespace tools
