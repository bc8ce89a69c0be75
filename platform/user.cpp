// Windows, window classes, the threads' message queues and message boxes, on top of the host.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/api/win32.h"
#include "platform/hosts/host.h"
#include "platform/internal.h"
#include "platform/message_queue.h"
#include "platform/program_time.h"

namespace {

// Frame sizes that GetSystemMetrics reports; the window's outer size includes them, so the client
// area comes out as asked.
constexpr int kDialogFrame = 3;
constexpr int kCaption = 20;

// How long a wait for a message lets the tick count and the music run on before they stand still.
constexpr std::uint32_t kWaitGraceMilliseconds = 100;

struct Window {
  std::string className;
  WNDPROC procedure;
  std::thread::id thread;
};

struct State {
  std::mutex mutex;
  std::map<std::string, WNDCLASSA> classes;
  std::map<std::uintptr_t, Window> windows;
  std::map<std::thread::id, platform::MessageQueue> queues;
  std::uintptr_t nextWindow = 0x1000;
  // The host has one window; this is its handle while it exists.
  HWND hostWindow = nullptr;
  bool active = false;
  bool creationFailed = false;  // a CreateWindowExA call has returned no window
};

State& GetState() {
  // Never destroyed, so that objects released during the program's own exit find it still there.
  static State& state = *new State;
  return state;
}

std::uintptr_t Key(HWND window) {
  return reinterpret_cast<std::uintptr_t>(window);
}

WNDPROC ProcedureOf(HWND window) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto found = state.windows.find(Key(window));
  return found == state.windows.end() ? nullptr : found->second.procedure;
}

// A sent message: the window procedure runs now, on the caller's thread.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure = ProcedureOf(window);
  return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
}

void Post(std::thread::id thread, const MSG& msg) {
  State& state = GetState();
  {
    std::lock_guard lock(state.mutex);
    state.queues[thread].Post(msg);
  }
  if (thread != std::this_thread::get_id()) {
    host::Wake();
  }
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Stamped from the clock itself: a stamp is no poll of the tick counter, so it never rests, and
  // on a virtual clock it moves no time on.
  return MSG{window, message, wParam, lParam, host::StampTicks(), POINT{0, 0}};
}

// Activation follows the host window's focus; WM_ACTIVATEAPP is sent only on a change.
void SetActive(HWND window, bool active) {
  State& state = GetState();
  {
    std::lock_guard lock(state.mutex);
    if (state.active == active) {
      return;
    }
    state.active = active;
  }
  Send(window, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

MSG KeyMessage(HWND window, const host::Event& event) {
  const bool down = event.kind == host::EventKind::KeyDown;
  const bool system = event.alt || event.virtualKey == VK_F10;
  UINT message = 0;
  if (down) {
    message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
  } else {
    message = system ? WM_SYSKEYUP : WM_KEYUP;
  }
  LPARAM lParam = platform::kRepeatCountOne;
  if (event.alt) {
    lParam |= platform::kAltDown;
  }
  if (!down || event.repeat) {
    lParam |= platform::kWasDown;
  }
  if (!down) {
    lParam |= platform::kReleasing;
  }
  return MakeMessage(window, message, static_cast<WPARAM>(event.virtualKey), lParam);
}

// Queues a key message as input for the thread.
void PostKey(std::thread::id thread, const MSG& msg, bool repeat) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.queues[thread].PostKey(msg, repeat);
}

// Notes a mouse movement for the thread.
void NoteMove(std::thread::id thread, const MSG& msg) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  state.queues[thread].NoteMove(msg);
}

// Turns the host's pending events into messages for the window's thread.
void PumpHostEvents() {
  State& state = GetState();
  HWND window = nullptr;
  {
    std::lock_guard lock(state.mutex);
    window = state.hostWindow;
    if (window == nullptr || state.windows.at(Key(window)).thread != std::this_thread::get_id()) {
      return;
    }
  }
  const std::thread::id thread = std::this_thread::get_id();
  host::Event event{};
  while (host::PollEvent(event)) {
    switch (event.kind) {
      case host::EventKind::KeyDown:
      case host::EventKind::KeyUp:
        PostKey(thread, KeyMessage(window, event),
                event.kind == host::EventKind::KeyDown && event.repeat);
        break;
      case host::EventKind::Close:
        Post(thread, MakeMessage(window, WM_CLOSE, 0, 0));
        break;
      case host::EventKind::MouseMove:
        NoteMove(thread, MakeMessage(window, WM_MOUSEMOVE, 0, 0));
        break;
      case host::EventKind::FocusGained:
      case host::EventKind::FocusLost: {
        const bool active = event.kind == host::EventKind::FocusGained;
        bool changed = false;
        {
          std::lock_guard lock(state.mutex);
          changed = state.active != active;
          state.active = active;
        }
        if (changed) {
          Post(thread, MakeMessage(window, WM_ACTIVATEAPP, active ? 1 : 0, 0));
        }
        break;
      }
    }
  }
}

// Finds the first matching message of this thread's queue: posted messages, then input, then the
// mouse movement; removes it when asked.
bool TakeMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.queues[std::this_thread::get_id()].Take(msg, window, filterMin, filterMax, remove);
}

bool QueueEmpty() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.queues[std::this_thread::get_id()].Empty();
}

}  // namespace

namespace platform {

bool IsWindow(HWND window) {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return window != nullptr && state.windows.contains(Key(window));
}

bool WindowCreationFailed() {
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  return state.creationFailed;
}

void ResetUser() {
  State& state = GetState();
  HWND open = nullptr;
  {
    std::lock_guard lock(state.mutex);
    open = state.hostWindow;
    state.classes.clear();
    state.windows.clear();
    state.queues.clear();
    state.hostWindow = nullptr;
    state.active = false;
    state.creationFailed = false;
  }
  if (open != nullptr) {
    host::CloseWindow();
  }
}

}  // namespace platform

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
  // Any non-null value serves as the program's own module.
  static char module;
  return moduleName == nullptr ? reinterpret_cast<HMODULE>(&module) : nullptr;
}

BOOL WINAPI GetClassInfoA(HINSTANCE /*instance*/, LPCSTR className, WNDCLASSA* windowClass) {
  if (className == nullptr || windowClass == nullptr) {
    return FALSE;
  }
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto found = state.classes.find(className);
  if (found == state.classes.end()) {
    return FALSE;
  }
  *windowClass = found->second;
  return TRUE;
}

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
      windowClass->lpfnWndProc == nullptr) {
    return 0;
  }
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  auto [it, added] = state.classes.emplace(windowClass->lpszClassName, *windowClass);
  if (!added) {
    return 0;
  }
  // The stored copy must not point at the caller's string.
  it->second.lpszClassName = it->first.c_str();
  it->second.lpszMenuName = nullptr;
  return static_cast<ATOM>(0xC000 + state.classes.size());
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE /*instance*/) {
  if (className == nullptr) {
    return FALSE;
  }
  State& state = GetState();
  std::lock_guard lock(state.mutex);
  for (const auto& [key, window] : state.windows) {
    if (window.className == className) {
      return FALSE;
    }
  }
  return state.classes.erase(className) == 1 ? TRUE : FALSE;
}

HICON WINAPI LoadIconA(HINSTANCE /*instance*/, LPCSTR iconName) {
  return reinterpret_cast<HICON>(const_cast<char*>(iconName));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE /*instance*/, LPCSTR cursorName) {
  return reinterpret_cast<HCURSOR>(const_cast<char*>(cursorName));
}

int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return host::Screen().width;
    case SM_CYSCREEN:
      return host::Screen().height;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrame;
    case SM_CYCAPTION:
      return kCaption;
    default:
      return 0;
  }
}

HWND WINAPI CreateWindowExA(DWORD /*exStyle*/, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND /*parent*/, HMENU /*menu*/,
                            HINSTANCE /*instance*/, LPVOID /*param*/) {
  State& state = GetState();
  WNDPROC procedure = nullptr;
  {
    std::lock_guard lock(state.mutex);
    auto found = className == nullptr ? state.classes.end() : state.classes.find(className);
    if (found == state.classes.end() || state.hostWindow != nullptr) {
      state.creationFailed = true;
      return nullptr;
    }
    procedure = found->second.lpfnWndProc;
  }
  // The outer rectangle holds a dialog frame on every side and a caption above the client area.
  const int clientX = x + kDialogFrame;
  const int clientY = y + kDialogFrame + kCaption;
  const int clientWidth = width - 2 * kDialogFrame;
  const int clientHeight = height - 2 * kDialogFrame - kCaption;
  if (clientWidth <= 0 || clientHeight <= 0 ||
      !host::OpenWindow(windowName == nullptr ? "" : windowName, clientX, clientY, clientWidth,
                        clientHeight)) {
    std::lock_guard lock(state.mutex);
    state.creationFailed = true;
    return nullptr;
  }
  HWND window = nullptr;
  {
    std::lock_guard lock(state.mutex);
    window = reinterpret_cast<HWND>(state.nextWindow++);
    state.windows.emplace(Key(window), Window{className, procedure, std::this_thread::get_id()});
    state.hostWindow = window;
  }
  if ((style & WS_VISIBLE) != 0) {
    ShowWindow(window, SW_SHOW);
  }
  return window;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
  if (!platform::IsWindow(window)) {
    return FALSE;
  }
  if (command == SW_HIDE) {
    return TRUE;
  }
  host::ShowWindow();
  // A newly shown window becomes the active one at once, whatever the desktop does later.
  SetActive(window, true);
  return TRUE;
}

HWND WINAPI SetFocus(HWND window) {
  if (!platform::IsWindow(window)) {
    return nullptr;
  }
  host::FocusWindow();
  SetActive(window, true);
  return window;
}

BOOL WINAPI DestroyWindow(HWND window) {
  if (!platform::IsWindow(window)) {
    return FALSE;
  }
  Send(window, WM_DESTROY, 0, 0);
  State& state = GetState();
  bool wasHostWindow = false;
  {
    std::lock_guard lock(state.mutex);
    state.windows.erase(Key(window));
    wasHostWindow = state.hostWindow == window;
    if (wasHostWindow) {
      state.hostWindow = nullptr;
      state.active = false;
    }
  }
  if (wasHostWindow) {
    host::CloseWindow();
  }
  return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & platform::kAltDown) != 0) {
        Send(window, WM_CLOSE, 0, 0);
      }
      return 0;
    default:
      // WM_PAINT included: the window is valid again and nothing is drawn.
      return 0;
  }
}

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (msg == nullptr) {
    return FALSE;
  }
  PumpHostEvents();
  return TakeMessage(msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE
                                                                                        : FALSE;
}

BOOL WINAPI GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  if (msg == nullptr) {
    return -1;
  }
  for (;;) {
    PumpHostEvents();
    if (TakeMessage(msg, window, filterMin, filterMax, true)) {
      return msg->message == WM_QUIT ? FALSE : TRUE;
    }
    host::WaitEvent();
  }
}

BOOL WINAPI TranslateMessage(const MSG* /*msg*/) {
  // No character messages: nothing in the program reads them.
  return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) {
    return 0;
  }
  return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI WaitMessage() {
  for (;;) {
    PumpHostEvents();
    if (!QueueEmpty()) {
      return TRUE;
    }
    // A program that waits here is not running: past a short grace, which keeps the music whole
    // while messages come often, its tick count and its music stand still until a message comes.
    platform::HoldTime(kWaitGraceMilliseconds);
    host::WaitEvent();
    platform::ResumeTime();
  }
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::thread::id thread = std::this_thread::get_id();
  if (window != nullptr) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    auto found = state.windows.find(Key(window));
    if (found == state.windows.end()) {
      return FALSE;
    }
    thread = found->second.thread;
  }
  Post(thread, MakeMessage(window, message, wParam, lParam));
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  Post(std::this_thread::get_id(), MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0));
}

int WINAPI MessageBoxA(HWND /*owner*/, LPCSTR text, LPCSTR caption, UINT /*type*/) {
  const char* shownText = text == nullptr ? "" : text;
  const char* shownCaption = caption == nullptr ? "Error" : caption;
  if (!host::ShowMessageBox(shownCaption, shownText)) {
    std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
  }
  return IDOK;
}
