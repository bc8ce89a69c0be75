#include "tools/frame_files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace tools {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Writes the file under a hidden name beside it and gives it its own name only once it is whole,
// so that a full disk or an interruption never leaves a truncated frame under a frame's name.
bool WriteWhole(const std::filesystem::path& path,
                const std::function<bool(const std::filesystem::path&)>& write) {
  std::filesystem::path part = path;
  part.replace_filename("." + path.filename().string() + ".part");
  std::error_code error;
  int cause = 0;
  if (write(part)) {
    std::filesystem::rename(part, path, error);
    if (!error) {
      return true;
    }
    cause = error.value();
  } else {
    cause = errno;
  }
  std::filesystem::remove(part, error);
  errno = cause;  // the caller's message names why the frame was not written, not the clean-up
  return false;
}

bool WriteNetpbmFile(const std::filesystem::path& path, const std::string& header,
                     const std::vector<std::uint8_t>& body) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    return false;
  }
  const bool written = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size() &&
                       std::fwrite(body.data(), 1, body.size(), file.get()) == body.size();
  return std::fclose(file.release()) == 0 && written;
}

bool WriteNetpbm(const std::filesystem::path& path, const char* magic, int width, int height,
                 const std::vector<std::uint8_t>& body) {
  const std::string header =
      std::string(magic) + "\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  return WriteWhole(
      path, [&](const std::filesystem::path& part) { return WriteNetpbmFile(part, header, body); });
}

}  // namespace

bool WriteFramePpm(const std::filesystem::path& path, const unsigned char* bgrx, int width,
                   int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    rgb[3 * i] = bgrx[4 * i + 2];
    rgb[3 * i + 1] = bgrx[4 * i + 1];
    rgb[3 * i + 2] = bgrx[4 * i];
  }
  return WriteNetpbm(path, "P6", width, height, rgb);
}

bool WriteIndexPgm(const std::filesystem::path& path, std::span<const std::uint8_t> indices,
                   int width, int height) {
  return WriteNetpbm(path, "P5", width, height,
                     std::vector<std::uint8_t>(indices.begin(), indices.end()));
}

bool WriteIndexPng(const std::filesystem::path& path, std::span<const std::uint8_t> indices,
                   int width, int height, std::span<const std::uint32_t, 256> palette) {
  std::vector<std::uint8_t> rgb(indices.size() * 3);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::uint32_t colour = palette[indices[i]];
    rgb[3 * i] = static_cast<std::uint8_t>(colour >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(colour);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return WriteWhole(path, [&](const std::filesystem::path& part) {
    const int written = png_image_write_to_file(&image, part.c_str(), 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return written != 0;
  });
}

}  // namespace tools
