// The program's icon on the window, for desktops that read it from the window (X11 and XWayland).
// A native Wayland window takes its icon from the desktop entry its app id names instead.
#include <SDL.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/hosts/sdl/sdl_host.h"

// assets/icons/ordinel-128.png, built into the program so that it needs no file to find.
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

namespace sdl_host {

void SetWindowIcon(SDL_Window* window) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, kWindowIconPng, kWindowIconPngSize) == 0) {
    return;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    return;
  }
  const int width = static_cast<int>(image.width);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.data(), width, static_cast<int>(image.height), 32, 4 * width, SDL_PIXELFORMAT_RGBA32);
  if (surface != nullptr) {
    SDL_SetWindowIcon(window, surface);  // copies the pixels
    SDL_FreeSurface(surface);
  }
}

}  // namespace sdl_host
