// mciSendCommandA for the Windows build: the tune is opened from the folder the pictures come
// from, by its wide-character name, so that any folder name works, and only when the Linux
// build's reader would play it, so that a damaged tune is treated alike on both. Every other
// command goes to the system as it is.
#include "platform/api/win32.h"
#include "platform/formats/data_files.h"

#include <filesystem>
#include <string>
#include <system_error>

#undef mciSendCommandA

namespace platform {
namespace {

std::wstring Widened(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

MCIERROR OpenTune(DWORD_PTR flags, MCI_OPEN_PARMSA* parameters) {
  std::error_code error;
  const std::filesystem::path path =
      std::filesystem::absolute(DataPath(parameters->lpstrElementName), error);
  if (error) {
    return MCIERR_FILE_NOT_FOUND;
  }
  const std::string problem = ReadProblem(path, DataKind::kTune);
  if (problem == "not found") {
    return MCIERR_FILE_NOT_FOUND;
  }
  if (!problem.empty()) {
    return MCIERR_INVALID_FILE;
  }
  const std::wstring deviceType =
      (flags & MCI_OPEN_TYPE_ID) != 0 || parameters->lpstrDeviceType == nullptr
          ? std::wstring()
          : Widened(parameters->lpstrDeviceType);
  const std::wstring element = path.wstring();
  MCI_OPEN_PARMSW wide{};
  wide.dwCallback = parameters->dwCallback;
  wide.lpstrDeviceType = (flags & MCI_OPEN_TYPE_ID) != 0
                             ? reinterpret_cast<LPCWSTR>(parameters->lpstrDeviceType)
                             : deviceType.c_str();
  wide.lpstrElementName = element.c_str();
  wide.lpstrAlias = nullptr;
  if ((flags & MCI_OPEN_ALIAS) != 0) {
    return MCIERR_UNSUPPORTED_FUNCTION;  // the program never names one
  }
  const MCIERROR result = mciSendCommandW(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&wide));
  parameters->wDeviceID = wide.wDeviceID;
  return result;
}

}  // namespace

MCIERROR CheckedMciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags,
                                DWORD_PTR parameters) {
  auto* open = reinterpret_cast<MCI_OPEN_PARMSA*>(parameters);
  if (command == MCI_OPEN && open != nullptr && (flags & MCI_OPEN_ELEMENT) != 0 &&
      (flags & MCI_OPEN_ELEMENT_ID) == 0 && open->lpstrElementName != nullptr) {
    return OpenTune(flags, open);
  }
  return mciSendCommandA(device, command, flags, parameters);
}

}  // namespace platform
