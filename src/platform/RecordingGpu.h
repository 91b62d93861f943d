// A device, context and swap chain that draw nothing and remember everything:
// every call with its arguments, and the bytes of every upload. Buffers and
// textures keep their contents, so read-back (CopyResource + Map) works as on
// a real device. Tests read `calls`.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Gpu.h"

struct GpuCall {
  std::string name;                  // the operation, e.g. "PSSetShaderResources"
  uint32_t slot = 0;                 // first slot, where the operation has one
  std::vector<const void*> objects;  // objects passed (buffers, views, shaders, states)
  std::vector<int64_t> values;       // other numeric arguments, in call order
  std::vector<uint8_t> bytes;        // uploaded data (UpdateSubresource, Create* initial data)
};

class RecordingBuffer : public GpuBuffer {
 public:
  using GpuBuffer::GpuBuffer;
  std::vector<uint8_t> contents;
};

class RecordingTexture : public GpuTexture2D {
 public:
  using GpuTexture2D::GpuTexture2D;
  // One byte vector per subresource, rows tightly packed (rowPitch below).
  std::vector<std::vector<uint8_t>> subresources;
  std::vector<uint32_t> rowPitches;
};

class RecordingDevice;
class RecordingContext;
class RecordingSwapChain;

// Owns the shared call log; device, context and swap chain append to it.
class RecordingGpu : public GpuPlatform {
 public:
  RecordingGpu();
  ~RecordingGpu() override;

  bool CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) override;
  bool CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc, GpuSwapChain** out) override;
  std::string FailureReason() const override {
    return failDeviceCreation ? failureReason : std::string();
  }

  GpuDevice* Device();
  GpuContext* Context();

  std::vector<GpuCall> calls;
  bool failDeviceCreation = false;
  std::string failureReason = "the test asks device creation to fail";
  bool supportsBlockCompression = true;
  uint32_t featureLevel = FeatureLevel::Level11_0;
  uint32_t msaaQuality = 4;
  // Paths of shaders whose creation should fail (tests of start-up failures).
  std::vector<std::string> failingShaders;
  // Pixel-shader files whose pairs should not fit, with the problem to report.
  std::vector<std::pair<std::string, std::string>> mismatchedPixelShaders;
  // Off: context calls still change state (buffer contents, viewport) but are
  // not kept, for runs of many thousand frames that read no log.
  bool logContextCalls = true;

  // Calls with this name, in order.
  std::vector<const GpuCall*> Find(const std::string& name) const;
  size_t Count(const std::string& name) const;
  void Clear() { calls.clear(); }

 private:
  RecordingDevice* device = nullptr;
  RecordingContext* context = nullptr;
};
