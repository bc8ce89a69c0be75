// The multimedia control interface. No device type is available yet, so every open fails and the
// program runs in silence.
#include "platform/win32.h"

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR /*flags*/,
                                DWORD_PTR /*parameters*/) {
  if (command == MCI_OPEN) {
    return MCIERR_INVALID_DEVICE_NAME;
  }
  return device == 0 ? MCIERR_INVALID_DEVICE_ID : MCIERR_UNRECOGNIZED_COMMAND;
}
