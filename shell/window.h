// The program's one window, its window procedure and the state that procedure records.
#pragma once

#include "platform/api/win32.h"

class CWindow {
 public:
  // Registers the class if needed, creates the window centred with the given client size, shows
  // and focuses it. A failure is reported through ShowError and leaves hwnd null.
  CWindow(const char* title, int clientWidth, int clientHeight);
  ~CWindow();
  CWindow(const CWindow&) = delete;
  CWindow& operator=(const CWindow&) = delete;

  // Shows the text in a message box captioned "Error" and asks the program to quit.
  void ShowError(const char* text);
  // One pump step: dispatches at most one message of the thread's queue; false once the quit
  // message has been taken.
  bool HandleMessages();

  HWND hwnd = nullptr;
  HINSTANCE instance = nullptr;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// 1 while the key with that virtual-key code is down.
extern unsigned char keyState[256];
// Whether this application is the active one, as the last WM_ACTIVATEAPP said.
extern bool appActive;
