// LoadImageA for the Windows build: a picture file is looked for where the Linux build looks for
// it, checked against the same header and size rules as the Linux reader applies before the
// system's own loader sees it, so that a damaged picture is treated alike on both, and opened by
// its wide-character name, so that any folder name works.
#include "platform/api/win32.h"
#include "platform/formats/data_files.h"

#include <filesystem>
#include <system_error>

#undef LoadImageA

namespace platform {

HANDLE CheckedLoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height,
                         UINT flags) {
  if ((flags & LR_LOADFROMFILE) == 0) {
    return LoadImageA(instance, name, type, width, height, flags);
  }
  // The loader may look for a relative name beside the executable before the current folder
  // (Wine does), so it is given the full path of the very file checked here.
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(DataPath(name), error);
  if (name == nullptr || error || !ReadProblem(path, DataKind::kPicture).empty()) {
    return nullptr;
  }
  return LoadImageW(instance, path.c_str(), type, width, height, flags);
}

}  // namespace platform
