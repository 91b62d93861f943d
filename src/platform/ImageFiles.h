// Image files to textures, standing in for the tool kit's two file loaders:
// PNG (libpng) and JPEG (libjpeg-turbo) decode to RGBA8, top row first; DDS
// is read by our own reader (uncompressed 32-bit, BC1-BC3, 2-D and cube
// maps, mipmaps, the DX10 header; BC is decoded on the CPU where the device
// lacks the format). Every file is untrusted: sizes are checked before use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Gpu.h"

constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImageBytes = 256ull << 20;

// Decoded RGBA8 pixels, rows of width * 4 bytes.
struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// PNG or JPEG (chosen by content, not by name). False on anything malformed.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* out);

// RGBA8 rows (top first) as PNG file bytes; false when libpng refuses.
bool EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, std::string* png);

// Sets both slots null first; fills the view (and the texture when asked).
bool CreateImageTextureFromFile(GpuDevice* device, GpuContext* context, const std::string& path,
                                GpuTexture2D** texture, GpuShaderResourceView** view);
bool CreateDdsTextureFromFile(GpuDevice* device, const std::string& path, GpuTexture2D** texture,
                              GpuShaderResourceView** view);

// The same from memory (the fuzz targets and tests use these).
bool CreateImageTextureFromMemory(GpuDevice* device, const uint8_t* data, size_t size,
                                  GpuTexture2D** texture, GpuShaderResourceView** view);
bool CreateDdsTextureFromMemory(GpuDevice* device, const uint8_t* data, size_t size,
                                GpuTexture2D** texture, GpuShaderResourceView** view);
