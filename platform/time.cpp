#include "platform/hosts/host.h"
#include "platform/win32.h"

DWORD WINAPI GetTickCount() {
  return host::Ticks();
}
