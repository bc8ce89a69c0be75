// Shared between the stand-in's own files; the program never includes this.
#pragma once

#include "platform/api/win32.h"

namespace platform {

// True while the handle names a window that has not been destroyed.
bool IsWindow(HWND window);

// True once a CreateWindowExA call has failed: the program then has no window to show.
bool WindowCreationFailed();

// Forget every window, class, queued message and graphics object, as at process start.
void ResetUser();
void ResetGdi();
// Starts making, on a thread of its own, the synthesiser that opening the tune (a name the program
// opens, found as the sequencer finds it) will want, so that the open finds it made.
void PrepareSequencer(const char* tune);
// Close the open sequencer, if any, and look for SoundFonts in the standard places again.
void ResetMci();
// No time held, none holding.
void ResetTime();
// A copy to a window: the tick count's rests learn the thread's pace from these.
void NoteWindowCopy();
// The calling thread's pace forgotten.
void ResetPace();

}  // namespace platform
