// PNG or JPEG bytes through the decoder and the texture path of the recording
// device: built once per format, IMAGE_MAGIC (the first byte: 0x89 for PNG,
// 0xFF for JPEG) keeping each target on its own decoder.
#include <cstddef>
#include <cstdint>

#include "platform/ImageFiles.h"
#include "platform/RecordingGpu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || data[0] != IMAGE_MAGIC) return 0;
  RecordingGpu gpu;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  uint32_t level = 0;
  gpu.CreateDevice(&device, &context, &level);
  GpuTexture2D* texture = nullptr;
  GpuShaderResourceView* view = nullptr;
  if (CreateImageTextureFromMemory(device, data, size, &texture, &view)) {
    const Texture2DDesc& desc = texture->Desc();
    if (desc.width == 0 || desc.height == 0 || desc.width > kMaxImageSide) __builtin_trap();
  }
  SafeRelease(view);
  SafeRelease(texture);
  SafeRelease(context);
  SafeRelease(device);
  return 0;
}
