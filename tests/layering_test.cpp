// Every include of every tracked source file against the table of layers in
// docs/ARCHITECTURE.md: a file may include only from its own layer and the ones the table names.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const std::string kSource = ORDINEL_SOURCE_DIR;

// One line of the table. A path ending in '/' covers a whole folder, any other names a single
// file; mayInclude also holds the layer's own name.
struct Layer {
  std::string name;
  std::vector<std::string> paths;
  std::set<std::string> mayInclude;
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

// The lines of the fenced block ```NAME … ``` in the document.
std::vector<std::string> FencedBlock(const std::string& name) {
  // The closing fence is tested before a line is stored and the opening one after, so neither
  // fence ends up in the result. A block that is never closed gives an empty list, the same as a
  // missing block or document.
  std::ifstream in(kSource + "/docs/ARCHITECTURE.md");
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && line.starts_with("```")) {
      return lines;
    }
    if (inside) {
      lines.push_back(line);
    }
    // The whole line must match, so a trailing space or a longer name does not open the block.
    if (line == "```" + name) {
      inside = true;
    }
  }
  return {};
}

// A layer's paths are the words that end in '/' or name a file; the rest are layers it includes.
std::vector<Layer> ReadLayers() {
  std::vector<Layer> layers;
  for (const std::string& line : FencedBlock("layers")) {
    const std::vector<std::string> words = Words(line);
    if (words.empty()) {
      continue;
    }
    // The layer's own name goes into mayInclude from the start, so that includes within a layer
    // pass without the table saying so.
    Layer layer{words[0], {}, {words[0]}};
    for (std::size_t i = 1; i < words.size(); ++i) {
      // A slash anywhere makes the word a path; without one it is taken for the name of a layer.
      if (words[i].find('/') != std::string::npos) {
        layer.paths.push_back(words[i]);
      } else {
        layer.mayInclude.insert(words[i]);
      }
    }
    layers.push_back(layer);
  }
  return layers;
}

// The layer whose path is the longest that the file lies under (or is).
const Layer* LayerOf(const std::vector<Layer>& layers, const std::string& file) {
  // The result points into the caller's vector, so it is good only while that vector is left
  // unchanged. Null means that no path covers the file.
  const Layer* best = nullptr;
  std::size_t bestLength = 0;
  for (const Layer& layer : layers) {
    for (const std::string& path : layer.paths) {
      // The final '/' of a folder is part of the comparison, so "effects/" does not cover a file
      // in "effects_old/".
      const bool matches = path.ends_with('/') ? file.starts_with(path) : file == path;
      // With the paths "a/" and "a/b/", the file a/b/c.h belongs to the layer of "a/b/", wherever
      // the two stand in the table. Of equally long matches the first one stays.
      if (matches && path.size() > bestLength) {
        best = &layer;
        bestLength = path.size();
      }
    }
  }
  return best;
}

std::vector<std::string> TrackedSources() {
  // The quotes keep the shell from expanding the patterns; git matches them itself, in subfolders
  // too, and prints paths relative to the root. Outside a checkout git prints nothing to the pipe
  // and the list stays empty, which SetUp turns into a skip.
  const std::string command = "git -C '" + kSource + "' ls-files '*.cpp' '*.h' 2>/dev/null";
  // The deleter closes the pipe on each way out, and is not called when popen returned null.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> files;
  if (!pipe) {
    return files;
  }
  std::array<char, 4096> buffer{};
  std::string text;
  // fgets may hand over a long line in pieces, so the text is joined first and split into lines
  // afterwards.
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) {
    text += buffer.data();
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    files.push_back(line);
  }
  return files;
}

struct Include {
  int line;
  std::string target;
  bool system;
};

// The target of a line `#include "x"` or `#include <x>`, if the line is one.
std::optional<Include> ParseInclude(const std::string& line, int number) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') {
    return std::nullopt;
  }
  at = line.find_first_not_of(" \t", at + 1);
  // "include_next" passes this test too, but is turned away below because '_' is no opening
  // delimiter.
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
    return std::nullopt;
  }
  // When nothing follows the word, the search starts at the end of the line and finds nothing,
  // which the next test catches.
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) {
    return std::nullopt;
  }
  // The target ends at the delimiter that matches the opening one; whatever follows it, such as a
  // comment, is ignored.
  const char close = line[at] == '"' ? '"' : '>';
  const std::size_t end = line.find(close, at + 1);
  if (end == std::string::npos) {
    return std::nullopt;
  }
  return Include{number, line.substr(at + 1, end - at - 1), close == '>'};
}

std::vector<Include> IncludesOf(const std::string& file) {
  std::ifstream in(kSource + "/" + file);
  std::vector<Include> includes;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // The count goes up for each line, include or not, so it matches an editor's line numbers.
    // Lines are read as plain text: an include under an inactive #if counts as well.
    if (const std::optional<Include> include = ParseInclude(line, ++number)) {
      includes.push_back(*include);
    }
  }
  return includes;
}

// The tracked file that a quoted include names, as the compiler finds it: beside the including
// file first, then from the checkout's root (the one include folder). Empty when it is neither.
std::string Resolve(const std::string& file, const std::string& target,
                    const std::set<std::string>& tracked) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  for (const std::filesystem::path& candidate : {folder / target, std::filesystem::path(target)}) {
    // The path is worked out as text, without touching the disk: "../platform/internal.h" from
    // display/display.cpp becomes "platform/internal.h". The generic form has forward slashes, as
    // git prints them, so it can be looked up in the tracked set.
    const std::string path = candidate.lexically_normal().generic_string();
    if (tracked.contains(path)) {
      return path;
    }
  }
  return {};
}

// What is wrong with one include: the layer it climbs to, or that it names no tracked file.
std::string IncludeFault(const std::vector<Layer>& layers, const std::set<std::string>& tracked,
                         const std::string& file, const std::string& target) {
  const Layer* own = LayerOf(layers, file);
  const std::string resolved = Resolve(file, target, tracked);
  if (resolved.empty()) {
    return "names no tracked file";
  }
  const Layer* layer = LayerOf(layers, resolved);
  if (own == nullptr || layer == nullptr) {
    return resolved + " lies in no layer";
  }
  // Permission goes one way and one step: a layer that may include a second does not thereby gain
  // what the second may include.
  if (!own->mayInclude.contains(layer->name)) {
    return "(" + own->name + ") reaches " + resolved + " (" + layer->name + ")";
  }
  // The empty string means that the include is allowed; the tests compare against it.
  return {};
}

class LayeringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layers = ReadLayers();
    // A failed assertion or a skip in SetUp keeps the test body from running. The table is checked
    // before the file list, so a missing table fails even where there is no git checkout.
    ASSERT_FALSE(layers.empty()) << "no ```layers block in docs/ARCHITECTURE.md";
    files = TrackedSources();
    if (files.empty()) {
      GTEST_SKIP() << "not a git checkout: " << kSource;
    }
    tracked.insert(files.begin(), files.end());
  }

  std::vector<Layer> layers;
  std::vector<std::string> files;
  // The same paths as in files, as a set for the lookups in Resolve.
  std::set<std::string> tracked;
};

TEST_F(LayeringTest, EveryNamedLayerExists) {
  // The names are gathered in a pass of their own, so a layer may refer to one that stands further
  // down the table.
  std::set<std::string> names;
  for (const Layer& layer : layers) {
    names.insert(layer.name);
  }
  for (const Layer& layer : layers) {
    for (const std::string& other : layer.mayInclude) {
      EXPECT_TRUE(names.contains(other)) << layer.name << " names an unknown layer " << other;
    }
  }
}

TEST_F(LayeringTest, NoIncludeClimbsALayer) {
  for (const std::string& file : files) {
    if (file.starts_with("tests/corpus/")) {
      continue;
    }
    // A file outside the table stops the test, since its includes could not be judged; the faults
    // below are merely noted, so one run lists them together.
    ASSERT_NE(LayerOf(layers, file), nullptr)
        << file << " lies in no layer of docs/ARCHITECTURE.md";
    for (const Include& include : IncludesOf(file)) {
      if (!include.system) {
        const std::string fault = IncludeFault(layers, tracked, file, include.target);
        EXPECT_EQ(fault, "") << file << ":" << include.line << " includes \"" << include.target
                             << "\"";
      }
    }
  }
}

// The table allows only what some include uses, so that it says how the layers really depend.
TEST_F(LayeringTest, EveryAllowedLayerIsIncluded) {
  // Pairs of including and included layer, in that order. Includes that lead to no tracked file,
  // or to one outside the table, add nothing here.
  std::set<std::pair<std::string, std::string>> used;
  for (const std::string& file : files) {
    const Layer* own = LayerOf(layers, file);
    for (const Include& include : IncludesOf(file)) {
      const std::string resolved =
          include.system ? std::string() : Resolve(file, include.target, tracked);
      const Layer* layer = resolved.empty() ? nullptr : LayerOf(layers, resolved);
      if (own != nullptr && layer != nullptr) {
        used.emplace(own->name, layer->name);
      }
    }
  }
  for (const Layer& layer : layers) {
    for (const std::string& other : layer.mayInclude) {
      EXPECT_TRUE(other == layer.name || used.contains({layer.name, other}))
          << layer.name << " may include " << other << ", and nothing there does";
    }
  }
}

// An include is judged by the file it reaches, however it is written.
TEST_F(LayeringTest, AnIncludeIsJudgedByWhereItLeads) {
  struct Case {
    std::string file;
    std::string target;
    bool allowed;
  };
  // The including file is never opened; its path alone decides its layer and where the search
  // starts. The first four rows reach the same header by different spellings. A row marked true
  // needs its target to be a tracked file.
  const Case cases[] = {
      {"display/display.cpp", "platform/internal.h", false},
      {"display/display.cpp", "../platform/internal.h", false},
      {"display/display.cpp", "./../platform/internal.h", false},
      {"effects/torus/torus_effect.cpp", "../../platform/internal.h", false},
      {"effects/torus/torus_effect.cpp", "../tunnel_effect.h", true},
      {"display/display.cpp", "display_two.h", true},
      {"display/display.cpp", "../platform/api/win32.h", true},
      {"display/display.cpp", "../../outside.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IncludeFault(layers, tracked, c.file, c.target).empty(), c.allowed)
        << c.file << " includes \"" << c.target << "\"";
  }
}

TEST_F(LayeringTest, PlatformLibrariesStayInThePlatform) {
  std::map<std::string, std::vector<std::string>> allowed;
  for (const std::string& line : FencedBlock("system-headers")) {
    const std::vector<std::string> words = Words(line);
    if (!words.empty()) {
      // The first word is the start of a header name, the others are the paths where it may be
      // included. A line with no paths allows the header nowhere.
      allowed[words[0]].assign(words.begin() + 1, words.end());
    }
  }
  ASSERT_FALSE(allowed.empty()) << "no ```system-headers block in docs/ARCHITECTURE.md";
  for (const std::string& file : files) {
    for (const Include& include : IncludesOf(file)) {
      if (!include.system) {
        continue;
      }
      // A header that matches several entries has to satisfy each of them, because the loop does
      // not stop at the first.
      for (const auto& [library, folders] : allowed) {
        if (!include.target.starts_with(library)) {
          continue;
        }
        bool inside = false;
        for (const std::string& folder : folders) {
          inside = inside || file.starts_with(folder);
        }
        EXPECT_TRUE(inside) << file << ":" << include.line << " includes <" << include.target
                            << ">";
      }
    }
  }
}

}  // namespace
