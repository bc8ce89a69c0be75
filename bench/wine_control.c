/* ordinel-control.exe: the trivial Windows program the real one is measured beside under Wine
 * (bench/wine_pacing.sh).
 *   ordinel-control.exe [SECONDS]
 * Opens a window "Ordinel control" with a 640 x 400 client area, and every 10 ms (timed as the
 * program's Windows build is: a 1-ms timer period, then one sleep to the next copy) fills an
 * 8-bit device-independent section of that size with one changing colour of a 216-colour table
 * and copies it to the window with one BitBlt between GetDC and ReleaseDC, after one PeekMessage
 * step. The window's calls are the program's, its drawing next to nothing: what it costs is the
 * system's presentation of the frames. Escape or the close box ends it, and SECONDS (30 unless
 * given) does. */
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum { kWidth = 640, kHeight = 400, kInterval = 10 };

static int running = 1;

static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY || (message == WM_KEYDOWN && wParam == VK_ESCAPE)) {
    running = 0;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)previous;
  (void)show;
  const DWORD seconds = commandLine[0] != '\0' ? (DWORD)strtoul(commandLine, NULL, 10) : 30;
  timeBeginPeriod(1);

  WNDCLASSA windowClass;
  memset(&windowClass, 0, sizeof windowClass);
  windowClass.lpfnWndProc = Proc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
  windowClass.lpszClassName = "OrdinelControl";
  RegisterClassA(&windowClass);
  RECT frame = {0, 0, kWidth, kHeight};
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
  AdjustWindowRect(&frame, style, FALSE);
  HWND window = CreateWindowA("OrdinelControl", "Ordinel control", style, CW_USEDEFAULT,
                              CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                              NULL, NULL, instance, NULL);

  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info;
  memset(&info, 0, sizeof info);
  info.header.biSize = sizeof info.header;
  info.header.biWidth = kWidth;
  info.header.biHeight = -kHeight;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  info.header.biCompression = BI_RGB;
  for (int i = 0; i < 216; ++i) {
    info.colours[i].rgbRed = (BYTE)(51 * (i % 6));
    info.colours[i].rgbGreen = (BYTE)(51 * (i / 6 % 6));
    info.colours[i].rgbBlue = (BYTE)(51 * (i / 36));
  }
  void* bits = NULL;
  HBITMAP section = CreateDIBSection(NULL, (BITMAPINFO*)&info, DIB_RGB_COLORS, &bits, NULL, 0);
  HDC memory = CreateCompatibleDC(NULL);
  SelectObject(memory, section);

  const DWORD start = timeGetTime();
  DWORD last = start;
  for (unsigned frames = 0; running && timeGetTime() - start < seconds * 1000; ++frames) {
    MSG message;
    if (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    memset(bits, (int)(frames % 216), (size_t)kWidth * kHeight);
    const DWORD now = timeGetTime();
    if (now - last < kInterval) {
      Sleep(kInterval - (now - last));
    }
    last = timeGetTime();
    HDC target = GetDC(window);
    BitBlt(target, 0, 0, kWidth, kHeight, memory, 0, 0, SRCCOPY);
    ReleaseDC(window, target);
  }

  DeleteDC(memory);
  DeleteObject(section);
  DestroyWindow(window);
  timeEndPeriod(1);
  return 0;
}
