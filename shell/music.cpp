/*
 * Plays one tune through MCI, with musicDevice as the open flag that PlayMusic and StopMusic
 * share.
 */
#include "shell/music.h"

MCIDEVICEID musicDevice = 0;

void PlayMusic(const char* fileName, HWND notifyWindow) {
  if (musicDevice != 0) {
    return;
  }
  MCI_OPEN_PARMS open{};
  open.lpstrDeviceType = "sequencer";
  open.lpstrElementName = fileName;
  if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT,
                      reinterpret_cast<DWORD_PTR>(&open)) != 0) {
    return;
  }
  // Stored before playing starts, so StopMusic can close the device even when the play command
  // fails.
  musicDevice = open.wDeviceID;
  MCI_PLAY_PARMS play{};
  play.dwCallback = reinterpret_cast<DWORD_PTR>(notifyWindow);
  play.dwFrom = 0;
  mciSendCommandA(musicDevice, MCI_PLAY, MCI_FROM | MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
}

void StopMusic() {
  if (musicDevice != 0) {
    mciSendCommandA(musicDevice, MCI_CLOSE, 0, 0);
  }
  // Zero lets the next PlayMusic open a device again.
  musicDevice = 0;
}
