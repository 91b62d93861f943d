// DDS bytes through the reader, once with block compression on the device and
// once decoded on the CPU.
#include <cstddef>
#include <cstdint>

#include "assets/DdsReader.h"
#include "platform/RecordingGpu.h"

namespace {

void Load(bool blockCompression, const uint8_t* data, size_t size) {
  RecordingGpu gpu;
  gpu.supportsBlockCompression = blockCompression;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  uint32_t level = 0;
  gpu.CreateDevice(&device, &context, &level);
  GpuShaderResourceView* view = nullptr;
  GpuTexture2D* texture = nullptr;
  CreateDdsTextureFromMemory(device, data, size, &texture, &view);
  SafeRelease(view);
  SafeRelease(texture);
  SafeRelease(context);
  SafeRelease(device);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Load(true, data, size);
  Load(false, data, size);
  return 0;
}
