// The program's entry on systems whose programs start at main: the command line is not passed on,
// since the program reads none.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/api/win32.h"
#include "platform/hosts/host.h"
#include "platform/internal.h"

namespace {

// The files the program opens by relative name from the folder it is started in.
constexpr const char* kDataFiles[] = {"bump.bmp",  "light.bmp",    "map.bmp",
                                      "games.bmp", "contents.bmp", "music.mid"};

// The demo runs without them, black where a picture is missing and silent without the tune; one
// line says why, for whoever started it from the wrong folder.
void ReportMissingDataFiles() {
  std::string missing;
  for (const char* name : kDataFiles) {
    std::error_code error;
    if (std::filesystem::status(name, error).type() == std::filesystem::file_type::not_found) {
      missing += missing.empty() ? "" : ", ";
      missing += name;
    }
  }
  if (missing.empty()) {
    return;
  }
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  std::fprintf(stderr, "%s: not found in %s: %s (the demo runs without them)\n",
               program_invocation_short_name, error ? "the current folder" : folder.c_str(),
               missing.c_str());
}

}  // namespace

int main() {
  ReportMissingDataFiles();
  char emptyCommandLine[] = "";
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOW);
  host::Shutdown();
  // WinMain reports a window it could not make and still returns 0; a script that started the
  // program must be able to tell that from a whole run.
  return platform::WindowCreationFailed() ? 1 : result;
}
