// Buffer and texture descriptions checked before dispatch.
#include "platform/GpuValidation.h"

#include <algorithm>

namespace {

// Checks buffer and texture descriptions field by field and returns the first problem found as a
// string literal, or null when there is none. The checks read only their arguments and keep no
// state between calls. The texture check and ResolvedTexture2D both take the chain length from
// FullMipCount, so a mipLevels of 0 means the same number of levels in each.
bool IsTextureFormat(Format format) {
  switch (format) {
    case Format::R8G8B8A8_UNorm:
    case Format::B8G8R8A8_UNorm:
    case Format::R32G32B32A32_Float:
    case Format::BC1_UNorm:
    case Format::BC2_UNorm:
    case Format::BC3_UNorm:
    case Format::D24_UNorm_S8_UInt:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Halves the longer side, rounding down, until it reaches 1. For 300 x 200 the sides are 300, 150,
// 75, 37, 18, 9, 4, 2 and 1, so 9 levels. A 0 x 0 size gives 1.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
  return levels;
}

const char* ValidateBuffer(const BufferDesc& desc, const SubresourceData* initialData) {
  if (desc.byteWidth == 0) return "BufferDesc.byteWidth is 0";
  if (desc.usage == Usage::Immutable && !(initialData && initialData->sysMem))
    return "BufferDesc.usage Immutable needs initial data";
  if (desc.usage == Usage::Dynamic && !(desc.cpuAccessFlags & CpuAccess::Write))
    return "BufferDesc.usage Dynamic needs cpuAccessFlags Write";
  if ((desc.bindFlags & BindFlag::ConstantBuffer) && desc.byteWidth % 16 != 0)
    return "BufferDesc.byteWidth of a constant buffer is not a multiple of 16";
  return nullptr;
}

const char* ValidateBufferBox(const BufferDesc& desc, const Box& box) {
  if (desc.usage == Usage::Immutable) return "Box update of an Immutable buffer";
  // Rejects an empty range too. With left below right, the next test on right alone keeps both
  // ends inside the buffer.
  if (box.left >= box.right) return "Box.left is not below Box.right";
  if (box.right > desc.byteWidth) return "Box.right is beyond BufferDesc.byteWidth";
  if (box.top != 0 || box.bottom != 1 || box.front != 0 || box.back != 1)
    return "Box of a buffer is not one row and one slice";
  return nullptr;
}

const char* ValidateTexture2D(const Texture2DDesc& desc, const SubresourceData* initialData) {
  if (desc.width == 0 || desc.height == 0) return "Texture2DDesc.width or height is 0";
  if (desc.width > kMaxTextureSide || desc.height > kMaxTextureSide)
    return "Texture2DDesc.width or height is above 16384";
  if (!IsTextureFormat(desc.format)) return "Texture2DDesc.format is not a texture format";
  const bool depth = desc.format == Format::D24_UNorm_S8_UInt;
  if (depth != bool(desc.bindFlags & BindFlag::DepthStencil))
    return "Texture2DDesc.bindFlags DepthStencil goes with the depth-stencil format, and only with "
           "it";
  const uint32_t fullChain = FullMipCount(desc.width, desc.height);
  // A mipLevels of 0 passes here and is counted as the full chain below.
  if (desc.mipLevels > fullChain) return "Texture2DDesc.mipLevels is more than the full chain";
  if (desc.miscFlags & MiscFlag::TextureCube) {
    if (desc.arraySize != 6) return "Texture2DDesc.arraySize of a cube is not 6";
    if (desc.width != desc.height) return "Texture2DDesc.width and height of a cube differ";
  } else if (desc.arraySize != 1) {
    return "Texture2DDesc.arraySize is not 1 (only cubes have faces)";
  }
  if (desc.usage == Usage::Immutable) {
    if (!initialData) return "Texture2DDesc.usage Immutable needs initial data";
    // arraySize is 1 or 6 by now and the levels are bounded by the full chain, so the product
    // stays small. A 256 x 256 cube with mipLevels 0 needs 6 * 9 = 54 entries, and initialData
    // must hold that many.
    const uint32_t subresources = desc.arraySize * (desc.mipLevels ? desc.mipLevels : fullChain);
    for (uint32_t i = 0; i < subresources; ++i)
      if (!initialData[i].sysMem)
        return "Texture2DDesc.usage Immutable needs data for every subresource";
  }
  return nullptr;
}

Texture2DDesc ResolvedTexture2D(const Texture2DDesc& desc) {
  Texture2DDesc resolved = desc;
  if (resolved.mipLevels == 0) resolved.mipLevels = FullMipCount(desc.width, desc.height);
  return resolved;
}
