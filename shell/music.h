// The background music: one MIDI file played once through the system's sequencer.
#pragma once

#include "platform/api/win32.h"

// The open sequencer's device identifier; 0 while none is open.
extern MCIDEVICEID musicDevice;

// Opens the file on the sequencer and starts it from the beginning, with the end of playback
// notified to the window. Does nothing while a sequencer is open; a file that cannot be played
// leaves the program silent.
void PlayMusic(const char* fileName, HWND notifyWindow);
// Closes the sequencer, if one is open, which stops the music at once.
void StopMusic();
