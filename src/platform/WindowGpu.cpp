// The window's GL backend and its swap interval.
#include "platform/WindowGpu.h"

#include <SDL.h>

bool WindowGpu::CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) {
  *device = nullptr;
  *context = nullptr;
  if (!os.NativeWindow()) {
    failureReason = "there is no window to draw in";
    return false;
  }
  gl = std::make_unique<GlGpu>(os.NativeWindow(), blocks);
  if (!gl->CreateDevice(device, context, featureLevel)) return false;
  // NOTE: some X servers refuse a swap interval; the game runs either way.
  if (vsync) SDL_GL_SetSwapInterval(1);
  return true;
}
