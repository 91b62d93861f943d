// Writes small RGBA images for tests that need image files on disk.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

// A libpng image description of width x height pixels in format.
inline png_image PngImageOf(uint32_t width, uint32_t height, uint32_t format) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  return image;
}

// width x height RGBA pixels, top row first, into path (its folder is
// created); false when libpng cannot write it.
inline bool WriteRgbaPng(const std::filesystem::path& path, uint32_t width, uint32_t height,
                         const std::vector<uint8_t>& pixels) {
  std::filesystem::create_directories(path.parent_path());
  png_image image = PngImageOf(width, height, PNG_FORMAT_RGBA);
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}
