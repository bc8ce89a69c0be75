// The Windows executables say, before WinMain, which data files are missing or cannot be used and
// where they were looked for, as the Linux build does at start; the line reaches a console or a
// file the program's standard error was given, and goes nowhere otherwise.
#include <cstdio>
#include <string>

#include "platform/formats/data_files.h"

namespace {

bool Report() {
  const std::string report = platform::DataFilesReport("ordinel");
  if (!report.empty()) {
    std::fprintf(stderr, "%s\n", report.c_str());
    std::fflush(stderr);
  }
  return true;
}

const bool kReported = Report();

}  // namespace
