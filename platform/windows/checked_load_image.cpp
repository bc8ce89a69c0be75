// LoadImageA for the Windows build: a picture file is checked against the same header and size
// rules as the Linux reader applies before the system's own loader sees it, so that a damaged
// picture is treated alike on both.
#include "platform/api/win32.h"
#include "platform/formats/bmp_header.h"

#undef LoadImageA

namespace platform {

HANDLE CheckedLoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height,
                         UINT flags) {
  if ((flags & LR_LOADFROMFILE) == 0) {
    return LoadImageA(instance, name, type, width, height, flags);
  }
  // The loader may look for a relative name beside the executable before the current folder
  // (Wine does), so it is given the full path of the very file checked here.
  char path[MAX_PATH];
  const DWORD length = GetFullPathNameA(name, MAX_PATH, path, nullptr);
  if (length == 0 || length >= MAX_PATH || !BmpFileIsWhole(path)) {
    return nullptr;
  }
  return LoadImageA(instance, path, type, width, height, flags);
}

}  // namespace platform
