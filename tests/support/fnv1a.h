// The FNV-1a hash, in its standard 32 and 64-bit forms, for comparing pictures and call streams
// by one number. The 32-bit form is the one the browser page computes over its canvas.
#pragma once

#include <cstddef>
#include <cstdint>

namespace test_support {

template <typename Word, Word kOffsetBasis, Word kPrime>
class BasicFnv1a {
 public:
  void Add(std::uint8_t byte) { value = static_cast<Word>((value ^ byte) * kPrime); }
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      Add(bytes[i]);
    }
  }
  Word value = kOffsetBasis;
};

using Fnv1a32 = BasicFnv1a<std::uint32_t, 0x811c9dc5U, 0x01000193U>;
using Fnv1a64 = BasicFnv1a<std::uint64_t, 0xcbf29ce484222325ULL, 0x100000001b3ULL>;

}  // namespace test_support
