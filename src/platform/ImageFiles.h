// Image files to textures, standing in for the tool kit's two file loaders:
// PNG (libpng) and JPEG (libjpeg-turbo) decode to RGBA8, top row first (DDS
// files have their own reader, assets/DdsReader). Every file is untrusted:
// sizes are checked before use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Gpu.h"

// What a decoder may be asked to do, checked on the header before any pixel
// is decoded. One place for PNG, JPEG and DDS alike; a file beyond a limit
// reads as undecodable (a null view).
struct ImageLimits {
  uint32_t maxSide = 16384;
  // The memory one decode may take: the pixels it returns and the decoder's
  // own buffers (a progressive JPEG's coefficients, libpng's rows and
  // chunks), worked out from the header.
  uint64_t maxDecodeBytes = 256ull << 20;
  // The same for a file smaller than kSmallImageFileBytes: a few hundred
  // bytes can declare any size.
  uint64_t maxSmallFileDecodeBytes = 64ull << 20;
  // JPEG time: pixels times scans. A progressive file decodes every scan over
  // the whole image, so a small file with hundreds of scans could cost tens
  // of seconds; 2^30 is 16 scans of the largest image, or a thousand of a
  // 1024 x 1024 one. The header's scan count is an upper bound (every scan
  // marker in the file counts).
  uint64_t maxJpegScanPixels = 1ull << 30;

  bool operator==(const ImageLimits&) const = default;
};
constexpr ImageLimits kImageLimits{};
constexpr uint32_t kMaxImageSide = kImageLimits.maxSide;
constexpr uint64_t kMaxImageBytes = kImageLimits.maxDecodeBytes;
constexpr uint64_t kSmallImageFileBytes = 1 << 20;

// The decode memory a file of this size may take under the limits.
uint64_t DecodeBudget(uint64_t fileBytes, const ImageLimits& limits = kImageLimits);
// What decoding needs, from the header alone: PNG or JPEG; 0 when the
// header cannot be read.
uint64_t DecodeBytes(const uint8_t* data, size_t size);

// Decoded RGBA8 pixels, rows of width * 4 bytes.
struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba;
};

// PNG or JPEG (chosen by content, not by name). False on anything malformed.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* out,
                 const ImageLimits& limits = kImageLimits);

// RGBA8 rows (top first) as PNG file bytes; false when libpng refuses.
bool EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba, std::string* png);
// The file's bytes decoded; false when it cannot be read or decoded.
bool DecodeImageFile(const std::string& path, DecodedImage* out,
                     const ImageLimits& limits = kImageLimits);
// A texture of pixels already decoded; sets both slots null first.
bool CreateTextureFromDecodedImage(GpuDevice* device, const DecodedImage& image,
                                   GpuTexture2D** texture, GpuShaderResourceView** view);

// Sets both slots null first; fills the view (and the texture when asked).
bool CreateImageTextureFromFile(GpuDevice* device, GpuContext* context, const std::string& path,
                                GpuTexture2D** texture, GpuShaderResourceView** view,
                                const ImageLimits& limits = kImageLimits);

// The same from memory (the fuzz targets and tests use these).
bool CreateImageTextureFromMemory(GpuDevice* device, const uint8_t* data, size_t size,
                                  GpuTexture2D** texture, GpuShaderResourceView** view,
                                  const ImageLimits& limits = kImageLimits);

// Sets both slots null.
void ClearTextureSlots(GpuTexture2D** texture, GpuShaderResourceView** view);
// A texture of desc and its initial data: the view and, when asked for, a
// reference to the texture.
bool CreateTextureWithView(GpuDevice* device, const Texture2DDesc& desc,
                           const SubresourceData* initial, GpuTexture2D** texture,
                           GpuShaderResourceView** view);
