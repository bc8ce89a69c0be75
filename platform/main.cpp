// The program's entry on systems whose programs start at main: the command line is not passed on,
// since the program reads none.
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/api/win32.h"
#include "platform/formats/data_files.h"
#include "platform/hosts/host.h"
#include "platform/internal.h"

namespace {

// The demo runs without its data files, black where a picture is missing and silent without the
// tune; one line says which ones it did not find or could not use, and where it looked, for
// whoever started it from the wrong folder or over a damaged copy.
void ReportDataFiles() {
  const std::string report = platform::DataFilesReport(program_invocation_short_name);
  if (!report.empty()) {
    std::fprintf(stderr, "%s\n", report.c_str());
  }
}

}  // namespace

int main() {
  ReportDataFiles();
  char emptyCommandLine[] = "";
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOW);
  host::Shutdown();
  // WinMain reports a window it could not make and still returns 0; a script that started the
  // program must be able to tell that from a whole run.
  return platform::WindowCreationFailed() ? 1 : result;
}
