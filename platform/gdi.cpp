// Device contexts, bitmap sections, object selection and the block transfer to the window.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <variant>

#include "platform/api/dib_section.h"
#include "platform/api/win32.h"
#include "platform/formats/bmp_reader.h"
#include "platform/formats/data_files.h"
#include "platform/hosts/host.h"
#include "platform/internal.h"
#include "platform/testing.h"

namespace {

// selectedInto mirrors DeviceContext::selected. Both sides must change together under the state's
// mutex, or a bitmap could be deleted while a context still names it.
struct Bitmap {
  platform::DibSection section;
  std::uintptr_t selectedInto = 0;  // the device context holding it, 0 for none
};

// selected holds a key, not a pointer: kStockBitmap in a new memory context, 0 in one made by
// GetDC.
struct DeviceContext {
  HWND window = nullptr;  // null for a memory context
  std::uintptr_t selected = 0;
};

using Object = std::variant<Bitmap, DeviceContext>;

// The mutex guards both the map and the counter. Keys start far above kStockBitmap, so the stock
// bitmap never has an entry here, and looking it up as a Bitmap gives null.
struct State {
  std::mutex mutex;
  std::map<std::uintptr_t, std::unique_ptr<Object>> objects;
  std::uintptr_t next = 0x10000;
};

State& GetState() {
  // Never destroyed, so that objects released during the program's own exit find it still there.
  static State& state = *new State;
  return state;
}

// Every memory context starts with this one selected, as the stock bitmap of the system does; it
// is never deleted.
constexpr std::uintptr_t kStockBitmap = 0x100;

std::uintptr_t Key(const void* handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}

// Gives null for a key that is unknown, already erased or of the other kind, so this one lookup is
// the whole handle check. The caller must hold the mutex, and the pointer lasts only until the
// object is erased.
template <typename T>
T* Find(State& state, std::uintptr_t key) {
  auto found = state.objects.find(key);
  return found == state.objects.end() ? nullptr : std::get_if<T>(found->second.get());
}

// The caller must hold the mutex. Objects live on the heap behind the map, so adding others does
// not move them.
std::uintptr_t Add(State& state, Object object) {
  const std::uintptr_t key = state.next++;
  state.objects.emplace(key, std::make_unique<Object>(std::move(object)));
  return key;
}

// Packs as 0xRRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x123456. The reserved byte is
// dropped.
std::uint32_t PackColour(const RGBQUAD& colour) {
  return (std::uint32_t{colour.rgbRed} << 16) | (std::uint32_t{colour.rgbGreen} << 8) |
         colour.rgbBlue;
}

}  // namespace

namespace platform {

// Frees the pixels too, so pointers handed out by CreateDIBSection or GetObjectA dangle
// afterwards. The key counter is not rewound, so a handle kept from before does not match a newer
// object.
void ResetGdi() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.objects.clear();
}

GdiObjects LiveGdiObjects() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  GdiObjects live;
  for (const auto& [key, object] : state.objects) {
    if (std::holds_alternative<Bitmap>(*object)) {
      ++live.bitmaps;
    } else {
      ++live.deviceContexts;
    }
  }
  return live;
}

}  // namespace platform

HDC WINAPI CreateCompatibleDC(HDC /*dc*/) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return reinterpret_cast<HDC>(Add(state, DeviceContext{nullptr, kStockBitmap}));
}

BOOL WINAPI DeleteDC(HDC dc) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto* context = Find<DeviceContext>(state, Key(dc));
  if (context == nullptr) {
    return FALSE;
  }
  // Frees the bitmap to be deleted or selected elsewhere; otherwise it would stay tied to a
  // context that is gone. The stock bitmap finds nothing here and needs no release.
  if (auto* bitmap = Find<Bitmap>(state, context->selected); bitmap != nullptr) {
    bitmap->selectedInto = 0;
  }
  state.objects.erase(Key(dc));
  return TRUE;
}

HBITMAP WINAPI CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD /*offset*/) {
  // Cleared before any check, so a caller sees null pixels on every failure below.
  if (bits != nullptr) {
    *bits = nullptr;
  }
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) {
    return nullptr;
  }
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int depth = header.biBitCount;
  // INT32_MIN is refused because the negation further down would overflow. A header larger than
  // BITMAPINFOHEADER is accepted, as the colour table is located by biSize.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
      header.biPlanes != 1 || header.biCompression != BI_RGB || header.biHeight == INT32_MIN ||
      (depth != 8 && depth != 24 && depth != 32)) {
    return nullptr;
  }
  platform::DibSection dib;
  dib.width = header.biWidth;
  dib.topDown = header.biHeight < 0;
  dib.height = dib.topDown ? -header.biHeight : header.biHeight;
  dib.bitsPerPixel = depth;
  const std::int64_t stride = platform::DibSection::StrideFor(dib.width, depth);
  // The size is worked out in 64 bits and checked before the stride is narrowed to int and the
  // pixels are allocated.
  if (stride * dib.height > platform::kMaxSectionBytes) {
    return nullptr;
  }
  dib.stride = static_cast<int>(stride);
  dib.bits.assign(static_cast<std::size_t>(stride * dib.height), 0);
  if (depth == 32) {
    dib.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }
  if (depth == 8) {
    // The colour table follows the header; a count of 0 means a full table.
    const DWORD count = header.biClrUsed == 0 ? 256 : std::min<DWORD>(header.biClrUsed, 256);
    const auto* colours =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + header.biSize);
    for (DWORD i = 0; i < count; ++i) {
      dib.palette[i] = PackColour(colours[i]);
    }
  }
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  const std::uintptr_t key = Add(state, Bitmap{std::move(dib), 0});
  // The address must come from the stored section, since dib has been moved from. It stays valid
  // until the bitmap is erased.
  if (bits != nullptr) {
    *bits = Find<Bitmap>(state, key)->section.bits.data();
  }
  return reinterpret_cast<HBITMAP>(key);
}

// Returns the previous selection so that the caller can put it back. On a new memory context the
// first call returns 0x100, and passing that in later reselects the stock bitmap and leaves the
// caller's own free for DeleteObject.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto* context = Find<DeviceContext>(state, Key(dc));
  auto* bitmap = Find<Bitmap>(state, Key(object));
  if (context == nullptr || (bitmap == nullptr && Key(object) != kStockBitmap)) {
    return nullptr;
  }
  if (bitmap != nullptr && bitmap->selectedInto != 0 && bitmap->selectedInto != Key(dc)) {
    return nullptr;  // a bitmap is selected into one context at a time
  }
  const std::uintptr_t previous = context->selected;
  // The old bitmap is released before the new one is marked. When the same bitmap is selected
  // again both are one object, and the reverse order would leave it marked as free while still
  // selected.
  if (auto* old = Find<Bitmap>(state, previous); old != nullptr) {
    old->selectedInto = 0;
  }
  context->selected = Key(object);
  if (bitmap != nullptr) {
    bitmap->selectedInto = Key(dc);
  }
  return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto* bitmap = Find<Bitmap>(state, Key(object));
  if (bitmap == nullptr || bitmap->selectedInto != 0) {
    return FALSE;  // unknown, a context, or still selected into one
  }
  state.objects.erase(Key(object));
  return TRUE;
}

// A null buffer asks for the size needed. Otherwise at most size bytes of the description are
// copied, a negative size counting as 0, and bmBits points at the live pixels, not a copy.
int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto* bitmap = Find<Bitmap>(state, Key(object));
  if (bitmap == nullptr) {
    return 0;
  }
  if (buffer == nullptr) {
    return static_cast<int>(sizeof(BITMAP));
  }
  platform::DibSection& dib = bitmap->section;
  BITMAP description{};
  description.bmType = 0;
  description.bmWidth = dib.width;
  description.bmHeight = dib.height;
  description.bmWidthBytes = dib.stride;
  description.bmPlanes = 1;
  description.bmBitsPixel = static_cast<WORD>(dib.bitsPerPixel);
  description.bmBits = dib.bits.data();
  const int copied = std::clamp(size, 0, static_cast<int>(sizeof(BITMAP)));
  std::memcpy(buffer, &description, static_cast<std::size_t>(copied));
  return copied;
}

// Only loading from a file as a section at the picture's own size is supported, so a non-zero
// width or height fails instead of scaling. The file is read before the mutex is taken, so other
// calls do not wait for the disk.
HANDLE WINAPI LoadImageA(HINSTANCE /*instance*/, LPCSTR name, UINT type, int width, int height,
                         UINT flags) {
  constexpr UINT kSupported = LR_LOADFROMFILE | LR_CREATEDIBSECTION;
  if (name == nullptr || type != IMAGE_BITMAP || width != 0 || height != 0 ||
      (flags & kSupported) != kSupported) {
    return nullptr;
  }
  std::optional<platform::DibSection> dib = platform::ReadBmpFile(platform::DataPath(name).c_str());
  if (!dib) {
    return nullptr;
  }
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return reinterpret_cast<HANDLE>(Add(state, Bitmap{std::move(*dib), 0}));
}

// Each call adds a new context, even for the same window, and it stays in the map until it is
// released or the state is reset.
HDC WINAPI GetDC(HWND window) {
  if (!platform::IsWindow(window)) {
    return nullptr;
  }
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return reinterpret_cast<HDC>(Add(state, DeviceContext{window, 0}));
}

// Only contexts with a window are accepted; one from CreateCompatibleDC gives 0 and is left alone
// for DeleteDC.
int WINAPI ReleaseDC(HWND /*window*/, HDC dc) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto* context = Find<DeviceContext>(state, Key(dc));
  if (context == nullptr || context->window == nullptr) {
    return 0;
  }
  state.objects.erase(Key(dc));
  return 1;
}

// Copies from an 8-bit section selected in the source context to the target's window. The mutex is
// held throughout, so the pixels and palette passed to the host cannot be freed during the call.
BOOL WINAPI BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                   int sourceY, DWORD rop) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto* target = Find<DeviceContext>(state, Key(destination));
  auto* memory = Find<DeviceContext>(state, Key(source));
  if (rop != SRCCOPY || target == nullptr || memory == nullptr ||
      !platform::IsWindow(target->window)) {
    return FALSE;
  }
  auto* bitmap = Find<Bitmap>(state, memory->selected);
  if (bitmap == nullptr || bitmap->section.bitsPerPixel != 8) {
    return FALSE;
  }
  const platform::DibSection& dib = bitmap->section;
  // Only the part of the source rectangle that lies inside the section is copied.
  const int left = std::max(sourceX, 0);
  const int top = std::max(sourceY, 0);
  const int right = std::min(sourceX + width, dib.width);
  const int bottom = std::min(sourceY + height, dib.height);
  // A rectangle wholly outside the section counts as success, but nothing is presented or noted as
  // a copy.
  if (left >= right || top >= bottom) {
    return TRUE;
  }
  // Bottom-up sections store the last row first. With height 200, top 0 is stored row 199, and the
  // negative pitch then steps to row 198 for the next line down.
  const std::ptrdiff_t storedRow = dib.topDown ? top : dib.height - 1 - top;
  const std::uint8_t* first = dib.bits.data() + storedRow * dib.stride + left;
  const int pitch = dib.topDown ? dib.stride : -dib.stride;
  // The destination moves by as much as was clipped from the left and top. With sourceX -10 and x
  // 0, left is 0 and drawing starts at x 10, so the visible pixels keep their place.
  host::Present(first, pitch, dib.palette.data(), x + (left - sourceX), y + (top - sourceY),
                right - left, bottom - top);
  platform::NoteWindowCopy();
  return TRUE;
}
