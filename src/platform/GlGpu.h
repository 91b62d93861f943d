// The OpenGL 3.3 core backend of the graphics device: opens a GL context on
// the game's SDL window and hands out a device, an immediate context and a
// swap chain that translate the device calls into GL (via libepoxy).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/GlObserver.h"
#include "platform/Gpu.h"

struct SDL_Window;
class GlState;

class GlGpu : public GpuPlatform {
 public:
  // The window is not owned and must outlive every object this hands out.
  // blockSlots: the constant blocks of the shaders the caller will create (the
  // sprite batch's own block is added here).
  GlGpu(SDL_Window* window, std::vector<ConstantBlockSlot> blockSlots);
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

  // NOTE: with maxLOD 0 the clamped level of detail never exceeds 0, so every
  // fetch takes the magnification filter on mip 0; saying so directly spares
  // the driver the per-pixel level-of-detail work (same pixels). Read when a
  // sampler is made; set before CreateDevice.
  bool sampleBaseLevelDirectly = true;

  // What reached GL since the last call; the counters restart from zero.
  GlFrameCounts TakeCounts();
  // Sees every draw from now on (null: none); not owned.
  void SetObserver(GlObserver* observer);
  // Others issued GL calls on the context: every cached binding and state is
  // set again before the next draw.
  void InvalidateStateCache();

 private:
  SDL_Window* window;
  std::vector<ConstantBlockSlot> blockSlots;
  void* glContext = nullptr;  // SDL_GLContext
  std::shared_ptr<GlState> state;
  std::string failureReason;
};
