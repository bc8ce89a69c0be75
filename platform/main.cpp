// The program's entry on systems whose programs start at main: the command line is not passed on,
// since the program reads none.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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

// A program started with one of its standard descriptors closed (2>&-) would have the next file it
// opens take that number: the display's connection would then receive whatever a library writes
// to standard error. They are opened on /dev/null instead.
void OpenClosedStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

// The tune's SoundFont loads while the window comes up, rather than after it.
void PrepareTheTune() {
  for (const platform::DataFile& file : platform::kDataFiles) {
    if (file.kind == platform::DataKind::kTune) {
      platform::PrepareSequencer(file.name);
    }
  }
}

}  // namespace

int main() {
  OpenClosedStandardDescriptors();
  PrepareTheTune();
  // A message written to a pipe nobody reads is lost, and costs the program nothing more.
  std::signal(SIGPIPE, SIG_IGN);
  ReportDataFiles();
  char emptyCommandLine[] = "";
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOW);
  host::Shutdown();
  // WinMain reports a window it could not make and still returns 0; a script that started the
  // program must be able to tell that from a whole run.
  return platform::WindowCreationFailed() ? 1 : result;
}
