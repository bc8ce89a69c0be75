// The program's entry on systems whose programs start at main: the command line is not passed on,
// since the program reads none.
#include "platform/hosts/host.h"
#include "platform/win32.h"

int main() {
  char emptyCommandLine[] = "";
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, emptyCommandLine, SW_SHOW);
  host::Shutdown();
  return result;
}
