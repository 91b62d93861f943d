// The OpenGL device platform for the game's own window. The GL backend needs
// the window, which exists only once the game has created it, so the backend
// is opened at device creation.
#pragma once

#include <memory>
#include <vector>

#include "platform/GlGpu.h"
#include "platform/SdlOs.h"

class WindowGpu : public GpuPlatform {
 public:
  WindowGpu(SdlOs& windowOs, std::vector<ConstantBlockSlot> blockSlots)
      : os(windowOs), blocks(std::move(blockSlots)) {}

  bool CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) override {
    *device = nullptr;
    *context = nullptr;
    if (!os.NativeWindow()) {
      failureReason = "there is no window to draw in";
      return false;
    }
    gl = std::make_unique<GlGpu>(os.NativeWindow(), blocks);
    return gl->CreateDevice(device, context, featureLevel);
  }
  bool CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc, GpuSwapChain** out) override {
    *out = nullptr;
    return gl && gl->CreateSwapChain(device, desc, out);
  }
  std::string FailureReason() const override { return gl ? gl->FailureReason() : failureReason; }

 private:
  SdlOs& os;
  std::vector<ConstantBlockSlot> blocks;
  std::unique_ptr<GlGpu> gl;
  std::string failureReason;
};
