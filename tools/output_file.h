// Where a tool puts an output file that it writes under another name and renames when whole.
// Renaming over a path replaces whatever is there, so only a regular file is ever replaced: a
// folder, a pipe or a device in its place is refused. A symbolic link is written through: the
// file it names is replaced and the link stays as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tools {

// The path to rename the finished output to, or nullopt with why it cannot be written, as a few
// words that follow the output's name in a message.
std::optional<std::filesystem::path> OutputFile(const std::filesystem::path& path,
                                                std::string& why);

}  // namespace tools
