#include "shell/window.h"

namespace {

constexpr const char* kClassName = "CWindow";
// The executable's own icon (app/ordinel.rc). Windows takes the caption's small icon from the
// same resource; where the executable has none, the class gets the system's default icon.
constexpr WORD kIconResource = 1;

}  // namespace

unsigned char keyState[256];
bool appActive = false;

CWindow::CWindow(const char* title, int clientWidth, int clientHeight)
    : instance(GetModuleHandleA(nullptr)) {
  WNDCLASSA windowClass{};
  if (GetClassInfoA(instance, kClassName, &windowClass) == FALSE) {
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = nullptr;  // the background is never erased
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kClassName;
    if (RegisterClassA(&windowClass) == 0) {
      ShowError("Couldn`t register windows class");
    }
  }

  // The outer size holds a fixed dialog frame on each side and a caption above the client area.
  const int outerWidth = clientWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME);
  const int outerHeight =
      clientHeight + 2 * GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION);
  // Arithmetic shifts: an odd difference rounds down, a screen smaller than the window gives a
  // negative position.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - outerWidth) >> 1;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - outerHeight) >> 1;

  hwnd =
      CreateWindowExA(0, kClassName, title, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                      left, top, outerWidth, outerHeight, nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) {
    ShowError("Couldn`t create window");
  }
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(hwnd);
}

CWindow::~CWindow() {
  // Fails without effect when the user has already closed the window.
  DestroyWindow(hwnd);
  UnregisterClassA(kClassName, instance);
}

void CWindow::ShowError(const char* text) {
  MessageBoxA(nullptr, text, "Error", MB_OK);
  PostQuitMessage(0);
}

bool CWindow::HandleMessages() {
  MSG msg;
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) != FALSE) {
    if (GetMessageA(&msg, nullptr, 0, 0) == 0) {
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
  }
  if (!appActive) {
    WaitMessage();
  }
  return true;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      PostMessageA(window, WM_QUIT, 0, 0);
      return 0;
    case WM_ACTIVATEAPP:
      appActive = wParam != 0;
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      const WPARAM key = wParam & 0xFFFF;
      if (key < sizeof keyState) {
        keyState[key] = message == WM_KEYDOWN ? 1 : 0;
      }
      return 0;
    }
    case MM_MCINOTIFY:
      // The music plays once; its end needs nothing.
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
