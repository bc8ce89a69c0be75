// Command-line parsing shared by the tools: options with values, whole numbers checked strictly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// A whole number in [minimum, maximum] written in decimal with nothing around it.
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t minimum,
                                         std::uint64_t maximum);

// The value of a numeric option, or a UsageError that names the option and its range.
std::uint32_t NumberOption(const std::string& option, const std::string& value,
                           std::uint32_t minimum, std::uint32_t maximum);

// Thrown for a command line that cannot be used; the message is the one line to show.
struct UsageError {
  std::string message;
};

}  // namespace tools
