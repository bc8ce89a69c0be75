// Command-line parsing shared by the tools: options with values, whole numbers checked strictly.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// A whole number in [minimum, maximum] written in decimal with nothing around it.
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t minimum,
                                         std::uint64_t maximum);

// The value of a numeric option, or a UsageError that names the option and its range, and why the
// range ends where it does when that is given.
std::uint32_t NumberOption(const std::string& option, const std::string& value,
                           std::uint32_t minimum, std::uint32_t maximum,
                           const std::string& why = {});

// A command line split into options with their values and the words between them.
struct Arguments {
  std::map<std::string, std::string> options;  // "--name" to its value; the last one given wins
  std::vector<std::string> words;
};

// Splits argv; every option takes a value. An option not among the known ones, or one without its
// value, is a UsageError.
Arguments SplitArguments(int argc, char** argv, std::initializer_list<std::string_view> known);

// Thrown for a command line that cannot be used; the message is the one line to show.
struct UsageError {
  std::string message;
};

}  // namespace tools
