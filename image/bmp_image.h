// A loaded 24-bit bitmap, read row by row straight out of the section's memory.
#pragma once

#include <memory>

#include "platform/api/win32.h"

class CBMPImage {
 public:
  CBMPImage() = default;
  ~CBMPImage();
  CBMPImage(const CBMPImage&) = delete;
  CBMPImage& operator=(const CBMPImage&) = delete;

  // Loads the file as a bitmap section and builds the row table; false leaves the image empty.
  bool Load(const char* name);

  HBITMAP bitmap = nullptr;
  BITMAP bitmapDesc{};
  int width = 0;
  int height = 0;
  // rows[y] is image row y counted from the top; pixel x is the bytes rows[y][3x .. 3x + 2] in the
  // order blue, green, red.
  std::unique_ptr<unsigned char*[]> rows;
};
