// Where the public test corpora are: ORDINEL_CORPUS_DIR, a CMake cache variable that defaults to
// ../shared/corpus beside the checkout. The tests that read them skip, naming this folder, when
// it is not there.
#pragma once

#include <filesystem>

namespace test_support {

inline std::filesystem::path CorpusDir() {
  return ORDINEL_CORPUS_DIR;
}

}  // namespace test_support
