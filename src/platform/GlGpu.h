// The OpenGL 3.3 core backend of the graphics device: opens a GL context on
// the game's SDL window and hands out a device, an immediate context and a
// swap chain that translate the device calls into GL (via libepoxy).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Gpu.h"

struct SDL_Window;
class GlInstruments;

class GlGpu : public GpuPlatform {
 public:
  // The window is not owned and must outlive every object this hands out.
  explicit GlGpu(SDL_Window* window);
  ~GlGpu() override;
  GlGpu(const GlGpu&) = delete;
  GlGpu& operator=(const GlGpu&) = delete;

  // Makes a 3.3 core (or later) context on the window; false when the driver
  // offers only less.
  bool CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) override;
  bool CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc, GpuSwapChain** out) override;
  std::string FailureReason() const override { return failureReason; }

  // The window attributes the context needs (3.3 core, RGBA8 with depth 24 and stencil 8,
  // double buffered). NOTE: call before creating the window: on X11 the
  // depth and stencil sizes are fixed when the window is made.
  static void RequestContextAttributes();

  SDL_Window* Window() const { return window; }

  // Counters, the culling switch and the frame recording (GlReplay.h).
  GlInstruments* Instruments() const { return instruments.get(); }

 private:
  SDL_Window* window;
  void* glContext = nullptr;  // SDL_GLContext
  std::unique_ptr<GlInstruments> instruments;
  std::string failureReason;
};
