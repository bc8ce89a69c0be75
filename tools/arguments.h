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

// Thrown for a command line that cannot be used; the message is the one line to show.
struct UsageError {
  std::string message;
};

}  // namespace tools
