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
  // The rows are read as three bytes a pixel. The system keeps a file's own colour depth, so a
  // section of any other depth, or one without room for those bytes, is given back and the image
  // stays empty.
  if (bitmapDesc.bmBitsPixel != 24 || bitmapDesc.bmBits == nullptr || bitmapDesc.bmWidth < 1 ||
      bitmapDesc.bmHeight < 1 || bitmapDesc.bmWidthBytes < 3 * bitmapDesc.bmWidth) {
    DeleteObject(bitmap);
    bitmap = nullptr;
    bitmapDesc = BITMAP{};
    return false;
  }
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
