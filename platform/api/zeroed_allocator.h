// An allocator for byte buffers that start all zero: the storage comes from calloc, and elements
// made without a value are left as calloc gave them. A large buffer is then fresh zero pages from
// the system, and only the pages that are written ever cost memory or time.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

template <typename T>
struct ZeroedAllocator {
  static_assert(std::is_trivial_v<T>, "only trivial elements can be left as calloc made them");
  using value_type = T;

  ZeroedAllocator() = default;
  template <typename U>
  explicit ZeroedAllocator(const ZeroedAllocator<U>& /*other*/) noexcept {}

  T* allocate(std::size_t count) {
    void* storage = std::calloc(count == 0 ? 1 : count, sizeof(T));
    if (storage == nullptr) {
      throw std::bad_alloc();
    }
    return static_cast<T*>(storage);
  }
  void deallocate(T* storage, std::size_t /*count*/) noexcept { std::free(storage); }

  // Value-initialisation would write every zero again; calloc has already given them.
  template <typename U>
  void construct(U* /*element*/) noexcept {}
  template <typename U, typename... Args>
  void construct(U* element, Args&&... args) {
    ::new (static_cast<void*>(element)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const ZeroedAllocator& /*a*/, const ZeroedAllocator& /*b*/) noexcept {
    return true;
  }
};

}  // namespace platform
