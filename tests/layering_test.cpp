// Every include of every tracked source file against the table of layers in
// docs/ARCHITECTURE.md: a file may include only from its own layer and the ones the table names.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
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
    Layer layer{words[0], {}, {words[0]}};
    for (std::size_t i = 1; i < words.size(); ++i) {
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
  const Layer* best = nullptr;
  std::size_t bestLength = 0;
  for (const Layer& layer : layers) {
    for (const std::string& path : layer.paths) {
      const bool matches = path.ends_with('/') ? file.starts_with(path) : file == path;
      if (matches && path.size() > bestLength) {
        best = &layer;
        bestLength = path.size();
      }
    }
  }
  return best;
}

std::vector<std::string> TrackedSources() {
  const std::string command = "git -C '" + kSource + "' ls-files '*.cpp' '*.h' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> files;
  if (!pipe) {
    return files;
  }
  std::array<char, 4096> buffer{};
  std::string text;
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
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
    return std::nullopt;
  }
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) {
    return std::nullopt;
  }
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
    if (const std::optional<Include> include = ParseInclude(line, ++number)) {
      includes.push_back(*include);
    }
  }
  return includes;
}

class LayeringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layers = ReadLayers();
    ASSERT_FALSE(layers.empty()) << "no ```layers block in docs/ARCHITECTURE.md";
    files = TrackedSources();
    if (files.empty()) {
      GTEST_SKIP() << "not a git checkout: " << kSource;
    }
  }

  std::vector<Layer> layers;
  std::vector<std::string> files;
};

TEST_F(LayeringTest, EveryNamedLayerExists) {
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
    const Layer* own = LayerOf(layers, file);
    ASSERT_NE(own, nullptr) << file << " lies in no layer of docs/ARCHITECTURE.md";
    for (const Include& include : IncludesOf(file)) {
      if (include.system) {
        continue;
      }
      const Layer* target = LayerOf(layers, include.target);
      if (target == nullptr) {
        // A header beside the file, named without its folder.
        continue;
      }
      EXPECT_TRUE(own->mayInclude.contains(target->name))
          << file << ":" << include.line << " (" << own->name << ") includes " << include.target
          << " (" << target->name << ")";
    }
  }
}

TEST_F(LayeringTest, PlatformLibrariesStayInThePlatform) {
  std::map<std::string, std::vector<std::string>> allowed;
  for (const std::string& line : FencedBlock("system-headers")) {
    const std::vector<std::string> words = Words(line);
    if (!words.empty()) {
      allowed[words[0]].assign(words.begin() + 1, words.end());
    }
  }
  ASSERT_FALSE(allowed.empty()) << "no ```system-headers block in docs/ARCHITECTURE.md";
  for (const std::string& file : files) {
    for (const Include& include : IncludesOf(file)) {
      if (!include.system) {
        continue;
      }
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
