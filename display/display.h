// The 640 × 400 surface of palette indices behind the 320 × 200 logical frame, and its paced copy
// to the window.
#pragma once

#include <memory>

#include "platform/api/win32.h"

// The surface's description: the header and a full table of 256 colours.
struct SurfaceInfo {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};

// The logical frame's size, and the shortest time between two copies of the surface in ms.
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
constexpr DWORD kFrameInterval = 10;

class CDisplay {
 public:
  CDisplay();
  // Not virtual: the one display is destroyed through its own type.
  ~CDisplay();
  CDisplay(const CDisplay&) = delete;
  CDisplay& operator=(const CDisplay&) = delete;

  // Makes the surface from bitmapInfo, whose colour table must be filled by then, and starts the
  // frame clock.
  void Create();

  virtual void PutPixel(int x, int y, unsigned char r, unsigned char g, unsigned char b);
  // Copies the surface to the window, no sooner than kFrameInterval ms after the previous copy.
  virtual void Update(HWND window);
  // Fills the logical frame through PutPixel; shows nothing until the next Update.
  void Clear(unsigned char r, unsigned char g, unsigned char b);

  HBITMAP surfaceBitmap = nullptr;
  HDC memoryDC = nullptr;
  DWORD lastBlitTime = 0;
  DWORD currentTime = 0;
  unsigned char* surfaceBits = nullptr;
  // evenRows[y] is surface row 2y, oddRows[y] surface row 2y + 1.
  std::unique_ptr<unsigned char*[]> evenRows;
  std::unique_ptr<unsigned char*[]> oddRows;
  std::unique_ptr<SurfaceInfo> bitmapInfo;
  int width = kFrameWidth;
  int height = kFrameHeight;
};
