/*
 * Turns argv into options and plain words, and option text into range-checked numbers. Both
 * SplitArguments and NumberOption throw UsageError on input they cannot use, while ParseNumber
 * returns nothing and leaves the wording to its caller.
 */
#include "tools/arguments.h"

#include <charconv>

namespace tools {

std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t minimum,
                                         std::uint64_t maximum) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars takes neither a sign nor leading blanks for an unsigned value, so "-1" and " 5"
  // fail here; "12s" fails because parsing stops before the end, and too many digits set the
  // error.
  if (text.empty() || error != std::errc{} || stop != end || value < minimum || value > maximum) {
    return std::nullopt;
  }
  return value;
}

std::uint32_t NumberOption(const std::string& option, const std::string& value,
                           std::uint32_t minimum, std::uint32_t maximum, const std::string& why) {
  const auto parsed = ParseNumber(value, minimum, maximum);
  if (!parsed) {
    std::string message = option + " takes a whole number from ";
    message += std::to_string(minimum) + " to " + std::to_string(maximum);
    message += ", not '" + value + "'";
    if (!why.empty()) {
      message += " (" + why + ")";
    }
    throw UsageError{message};
  }
  // The maximum is itself 32 bits wide, so this narrowing loses nothing.
  return static_cast<std::uint32_t>(*parsed);
}

Arguments SplitArguments(int argc, char** argv, std::initializer_list<std::string_view> known) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!argument.starts_with("--")) {
      arguments.words.push_back(argument);
      continue;
    }
    bool isKnown = false;
    for (std::string_view option : known) {
      isKnown = isKnown || option == argument;
    }
    if (!isKnown) {
      throw UsageError{"unknown option " + argument};
    }
    if (i + 1 == argc) {
      throw UsageError{argument + " needs a value"};
    }
    // The next argument is taken as it stands, even if it begins with "--", and ++i keeps it out
    // of the words.
    arguments.options[argument] = argv[++i];
  }
  return arguments;
}

}  // namespace tools
