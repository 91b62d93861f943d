// Reads DDS files into subresources ready for CreateTexture2D: uncompressed
// 32-bit colour (any byte order of R, G, B and optional A), BC1-BC3, 2-D
// textures and full cube maps with their mip chains, legacy and DX10 headers.
// The reader never trusts the header: every size is checked against the
// file before a byte of pixel data is touched.
#pragma once

#include <cstddef>
#include <cstdint>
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
