// Reads DDS files into subresources ready for CreateTexture2D: uncompressed
// 32-bit colour (any byte order of R, G, B and optional A), BC1-BC3, 2-D
// textures and full cube maps with their mip chains, legacy and DX10 headers.
// The reader never trusts the header: every size is checked against the
// file before a byte of pixel data is touched. BC is decoded on the CPU
// where the device lacks the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Gpu.h"

struct DdsImage {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t mipLevels = 1;
  uint32_t faces = 1;  // 6 for a cube map
  Format format = Format::Unknown;
  // Owned pixel bytes when the reader had to convert (32-bit with masks).
  std::vector<uint8_t> converted;
  // One entry per subresource (face * mipLevels + mip), pointing into the
  // file's bytes or into `converted`.
  std::vector<SubresourceData> subresources;
};

// False for anything that is not a DDS file the game can use.
bool ReadDds(const uint8_t* data, size_t size, DdsImage* out);

// Replaces BC subresources with RGBA8 ones decoded on the CPU.
void DecodeBlockCompressed(DdsImage* image);

// One 4 x 4 block of BC1/BC2/BC3 to 16 RGBA8 texels, row by row.
void DecodeBlock(Format format, const uint8_t* block, uint8_t rgba[64]);

// Sets both slots null first; fills the view (and the texture when asked).
bool CreateDdsTextureFromFile(GpuDevice* device, const std::string& path, GpuTexture2D** texture,
                              GpuShaderResourceView** view);
// The same from memory (the fuzz targets and tests use this).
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
