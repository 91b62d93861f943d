// Image files to textures, standing in for the tool kit's two file loaders:
// PNG (libpng) and JPEG (libjpeg-turbo) decode to RGBA8, top row first; DDS
// is read by our own reader (uncompressed 32-bit, BC1-BC3, 2-D and cube
// maps, mipmaps, the DX10 header; BC is decoded on the CPU where the device
// lacks the format). Every file is untrusted: sizes are checked before use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DdsReader.h"
#include "platform/Gpu.h"

// What a decoder may be asked to do, checked on the header before any pixel
// is decoded. One place for PNG, JPEG and DDS alike; a file beyond a limit
// reads as undecodable (a null view).
struct ImageLimits {
  uint32_t maxSide = 16384;
  uint64_t maxBytes = 256ull << 20;  // width * height * 4, every face and level
  // JPEG: pixels times scans. A progressive file decodes every scan over the
  // whole image, so a small file with hundreds of scans could cost tens of
  // seconds; 2^30 is 16 scans of the largest image, or a thousand of a
  // 1024 x 1024 one. The header's scan count is an upper bound (every scan
  // marker in the file counts).
  uint64_t maxJpegScanPixels = 1ull << 30;
};
constexpr ImageLimits kImageLimits{};
constexpr uint32_t kMaxImageSide = kImageLimits.maxSide;
constexpr uint64_t kMaxImageBytes = kImageLimits.maxBytes;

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
bool CreateDdsTextureFromFile(GpuDevice* device, const std::string& path, GpuTexture2D** texture,
                              GpuShaderResourceView** view);

// The same from memory (the fuzz targets and tests use these).
bool CreateImageTextureFromMemory(GpuDevice* device, const uint8_t* data, size_t size,
                                  GpuTexture2D** texture, GpuShaderResourceView** view,
                                  const ImageLimits& limits = kImageLimits);
bool CreateDdsTextureFromMemory(GpuDevice* device, const uint8_t* data, size_t size,
                                GpuTexture2D** texture, GpuShaderResourceView** view);

// A DDS file read ahead of its load: the image as stored and, for a
// block-compressed one, the same decoded on the CPU, for a device that
// lacks the format. The subresources point into `file` and into the
// decoded image's own bytes.
struct ReadDdsFile {
  std::vector<uint8_t> file;
  std::unique_ptr<DdsImage> stored, decoded;  // stored null when unreadable
};
bool ReadDdsFileAhead(const std::string& path, ReadDdsFile* out);
// The texture a DDS load makes of a file read ahead; sets both slots null first.
bool CreateDdsTextureFromRead(GpuDevice* device, const ReadDdsFile& read, GpuTexture2D** texture,
                              GpuShaderResourceView** view);
