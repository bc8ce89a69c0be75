#include "image/bmp_image.h"

CBMPImage::~CBMPImage() {
  if (bitmap != nullptr) {
    DeleteObject(bitmap);
  }
}

bool CBMPImage::Load(const char* name) {
  bitmap = static_cast<HBITMAP>(
      LoadImageA(nullptr, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
  if (bitmap == nullptr) {
    return false;
  }
  // The record's own size: on a 64-bit build it is larger than 24 bytes and bmBits lies past them.
  GetObjectA(bitmap, sizeof(BITMAP), &bitmapDesc);
  width = bitmapDesc.bmWidth;
  height = bitmapDesc.bmHeight;
  rows.reset(new unsigned char*[height]);
  // The section stores its rows bottom-up: the first row in memory is the picture's bottom row.
  auto* bits = static_cast<unsigned char*>(bitmapDesc.bmBits);
  const int stride = bitmapDesc.bmWidthBytes;
  for (int i = 0; i < height; ++i) {
    rows[height - 1 - i] = bits + static_cast<std::ptrdiff_t>(i) * stride;
  }
  return true;
}
