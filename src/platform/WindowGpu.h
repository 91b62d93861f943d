// The OpenGL device platform for the game's own window. The GL backend needs
// the window, which exists only once the game has created it, so the backend
// is opened at device creation, with the swap interval the player chose.
#pragma once

#include <memory>
#include <vector>

#include "platform/GlGpu.h"
#include "platform/SdlOs.h"

class WindowGpu : public GpuPlatform {
 public:
  WindowGpu(SdlOs& windowOs, std::vector<ConstantBlockSlot> blockSlots)
      : os(windowOs), blocks(std::move(blockSlots)) {}

  // Present waits for the vertical blank; set before the device is made.
  bool vsync = false;

  bool CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) override;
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
