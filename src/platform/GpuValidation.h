// The one validation of device descriptions, run by every device before its
// backend sees them (so a unit test on the recording device fails where the
// GL device would). Each check returns null for a valid description, or a
// message naming the field that is wrong.
#pragma once

#include <cstdint>

#include "platform/Gpu.h"

// The largest texture side any device accepts; a device may allow less.
constexpr uint32_t kMaxTextureSide = 16384;

// Levels of a full mip chain for the size.
uint32_t FullMipCount(uint32_t width, uint32_t height);

const char* ValidateBuffer(const BufferDesc& desc, const SubresourceData* initialData);

// A box update of a buffer: a non-empty byte range inside it, one row and one
// slice; an Immutable buffer takes none.
const char* ValidateBufferBox(const BufferDesc& desc, const Box& box);

// initialData: one entry per subresource (arraySize * mip levels), or null.
// mipLevels 0 stands for the full chain.
const char* ValidateTexture2D(const Texture2DDesc& desc, const SubresourceData* initialData);

// The description as the device keeps it: mipLevels 0 resolved to the full chain.
Texture2DDesc ResolvedTexture2D(const Texture2DDesc& desc);
