#include "display/display.h"

#include <cstddef>
#include <cstdint>

#include "display/display_dispatch.h"

CDisplay::CDisplay() : memoryDC(CreateCompatibleDC(nullptr)), bitmapInfo(new SurfaceInfo{}) {
  BITMAPINFOHEADER& header = bitmapInfo->bmiHeader;
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = 2 * width;
  header.biHeight = -2 * height;  // negative: the surface is stored top-down
  header.biPlanes = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RGB;
}

CDisplay::~CDisplay() {
  // The context goes first: a bitmap still selected into one cannot be deleted.
  if (memoryDC != nullptr) {
    DeleteDC(memoryDC);
  }
  if (surfaceBitmap != nullptr) {
    DeleteObject(surfaceBitmap);
  }
}

void CDisplay::Create() {
  void* bits = nullptr;
  surfaceBitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(bitmapInfo.get()),
                                   DIB_RGB_COLORS, &bits, nullptr, 0);
  surfaceBits = static_cast<unsigned char*>(bits);
  if (memoryDC == nullptr || surfaceBitmap == nullptr || surfaceBits == nullptr) {
    // Without a surface there is nothing to draw into: report it like a failed window and quit.
    MessageBoxA(nullptr, "Couldn`t create display surface", "Error", MB_OK);
    PostQuitMessage(0);
    surfaceBits = nullptr;
  } else {
    SelectObject(memoryDC, surfaceBitmap);
    evenRows.reset(new unsigned char*[height]);
    oddRows.reset(new unsigned char*[height]);
    const int rowBytes = 2 * width;
    for (int y = 0; y < height; ++y) {
      evenRows[y] = surfaceBits + static_cast<std::ptrdiff_t>(y) * 2 * rowBytes;
      oddRows[y] = evenRows[y] + rowBytes;
    }
  }
  lastBlitTime = GetTickCount();
}

void CDisplay::PutPixel(int /*x*/, int /*y*/, unsigned char /*r*/, unsigned char /*g*/,
                        unsigned char /*b*/) {}

void CDisplay::Update(HWND window) {
  // Busy-wait on the tick counter; the difference is taken in 32 bits so a wrap does no harm.
  currentTime = GetTickCount();
  while (static_cast<std::int32_t>(currentTime - lastBlitTime) <
         static_cast<std::int32_t>(kFrameInterval)) {
    currentTime = GetTickCount();
  }
  lastBlitTime = currentTime;

  HDC windowDC = GetDC(window);
  BitBlt(windowDC, 0, 0, 2 * width, 2 * height, memoryDC, 0, 0, SRCCOPY);
  ReleaseDC(window, windowDC);
}

namespace {

template <typename Display>
void Fill(Display* display, unsigned char r, unsigned char g, unsigned char b) {
  const int w = display->width;
  const int h = display->height;
  for (int y = 0; y < h; ++y) {
    // Two pixels a step halve the loop's own instructions.
    int x = 0;
    for (; x + 1 < w; x += 2) {
      display->PutPixel(x, y, r, g, b);
      display->PutPixel(x + 1, y, r, g, b);
    }
    if (x < w) {
      display->PutPixel(x, y, r, g, b);
    }
  }
}

}  // namespace

void CDisplay::Clear(unsigned char r, unsigned char g, unsigned char b) {
  WithDisplay(this, [&](auto* display) { Fill(display, r, g, b); });
}
