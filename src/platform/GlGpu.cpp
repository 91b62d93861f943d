// The GL device platform: the context on the game's window, its
// capabilities, and the swap chain as SDL's default framebuffer.
//
// Mapping: constant buffers live in CPU memory and are streamed into a ring
// buffer at draw time (VS b0 -> UBO binding 0, PS b0 -> 1, PS b1 -> 2); texture
// slot tN -> unit N with sampler s0's object; the back buffer and every
// depth-stencil texture are the default framebuffer.
#include "platform/GlGpu.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/GlApi.h"
#include "platform/GlContextProbe.h"
#include "platform/GlObjects.h"
#include "platform/SpriteBatch.h"

namespace {

// Opens the GL context on the caller's window, asks what it can do, and gives one shared state
// object to the device, the immediate context and the swap chain. CreateDevice has to succeed
// first, because it makes both the context and that state; CreateSwapChain fails without them. The
// swap chain's texture has no GL storage and only describes the default framebuffer, so presenting
// is a window swap. The counter, observer and cache calls work on the same shared state and do
// nothing until it exists.
class GlSwapChain : public GpuSwapChain {
 public:
  GlSwapChain(SharedState s, SDL_Window* w) : state(std::move(s)), window(w) {}
  ~GlSwapChain() override { SafeRelease(backBuffer); }

  bool ResizeBuffers(uint32_t, uint32_t width, uint32_t height, Format format, uint32_t) override {
    // One zero dimension is enough to take both from the window: a request for 0 x 720 on a 1280 x
    // 800 drawable gives 1280 x 800. The drawable size is in pixels, which can differ from the
    // window size on high-density screens.
    if (width == 0 || height == 0) {
      int w = 0, h = 0;
      SDL_GL_GetDrawableSize(window, &w, &h);
      width = uint32_t(std::max(w, 1));
      height = uint32_t(std::max(h, 1));
    }
    Texture2DDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = format == Format::Unknown ? Format::R8G8B8A8_UNorm : format;
    desc.bindFlags = BindFlag::RenderTarget;
    // Drops only the swap chain's own reference. A caller still holding the old back buffer keeps
    // an object with the old size and has to call GetBuffer again.
    SafeRelease(backBuffer);
    backBuffer = new GlTexture(desc, state);
    backBuffer->backBuffer = true;
    backBuffer->target = 0;
    state->backBufferWidth = width;
    state->backBufferHeight = height;
    return true;
  }

  bool GetBuffer(uint32_t index, GpuTexture2D** out) override {
    *out = nullptr;
    if (index != 0 || !backBuffer) return false;
    // This reference belongs to the caller, who must release it.
    backBuffer->AddRef();
    *out = backBuffer;
    return true;
  }

  bool Present(uint32_t, uint32_t) override {
    // Told before the swap, while the back buffer still holds the finished frame; its contents are
    // undefined afterwards.
    if (state->observer) state->observer->Presented();
    SDL_GL_SwapWindow(window);
    return true;
  }

 private:
  SharedState state;
  SDL_Window* window;
  GlTexture* backBuffer = nullptr;
};

GlCaps QueryCaps() {
  GlCaps caps;
  caps.version = GlContextVersion();
  caps.clipControl = caps.version >= 45 || GlHasExtension("GL_ARB_clip_control");
  caps.s3tc = GlHasExtension("GL_EXT_texture_compression_s3tc");
#ifndef COGMIRE_GLES  // GLES links a pair whose stages do not meet as a failure
  caps.interfaceQuery = caps.version >= 43 || (GlHasExtension("GL_ARB_program_interface_query") &&
                                               GlHasExtension("GL_ARB_separate_shader_objects"));
#endif
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string rendererName = renderer ? renderer : "";
  const bool software = rendererName.find("llvmpipe") != std::string::npos ||
                        rendererName.find("softpipe") != std::string::npos ||
                        rendererName.find("swrast") != std::string::npos;
  caps.compressedSampling = caps.s3tc && !software;
  glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &caps.uniformAlignment);
  glGetIntegerv(GL_MAX_SAMPLES, &caps.maxSamples);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
  return caps;
}

#ifdef COGMIRE_GLES
constexpr int kLowestGlVersion = 30;
constexpr const char* kWantedGl = "WebGL 2";
#else
constexpr int kLowestGlVersion = 33;
constexpr const char* kWantedGl = "OpenGL 3.3 core profile";
#endif

// Tests the highest level first: 46 gives 11_0, 41 gives 10_1, and 33 or an ES 3.0 context's 30
// gives 10_0.
uint32_t FeatureLevelOf(int version) {
  if (version >= 43) return FeatureLevel::Level11_0;
  if (version >= 40) return FeatureLevel::Level10_1;
  return FeatureLevel::Level10_0;
}

}  // namespace

// ---- platform ----------------------------------------------------------------------

GlGpu::GlGpu(SDL_Window* w, std::vector<ConstantBlockSlot> slots)
    : window(w), blockSlots(std::move(slots)) {
  blockSlots.push_back(SpriteBatch::kConstantBlock);
}

GlGpu::~GlGpu() {
  state.reset();  // its GL objects go while the context is current
  if (glContext) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext));
}

// NOTE: Mesa hands out a 3.0 context unless 3.3 core is asked for by name.
void GlGpu::RequestContextAttributes() {
#ifdef COGMIRE_GLES  // OpenGL ES 3.0 is WebGL 2
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
}

bool GlGpu::CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) {
  *device = nullptr;
  *context = nullptr;
  // One context per object: a second call fails instead of replacing the state that the first
  // device uses.
  if (!window || glContext) return false;
  SDL_GLContext made = SDL_GL_CreateContext(window);
  if (!made) {
    // The SDL error is read before the driver is asked for its version, since later SDL calls may
    // overwrite it.
    failureReason = std::string(kWantedGl) + " is not available (" + SDL_GetError() + ")";
    const std::string offered = DefaultGlVersion(window);
    if (!offered.empty()) failureReason += ": the driver offers " + offered;
    return false;
  }
  // NOTE: asked for 3.3 core, some drivers still hand out less; refuse it.
  if (SDL_GL_MakeCurrent(window, made) != 0) {
    failureReason = std::string("the OpenGL context cannot be made current: ") + SDL_GetError();
    SDL_GL_DeleteContext(made);
    return false;
  }
  if (GlContextVersion() < kLowestGlVersion) {
    failureReason =
        std::string(kWantedGl) + " is not available: the driver offers " + CurrentGlVersion();
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(made);
    return false;
  }
  // Stored only after every check has passed, so a failed attempt leaves it null and CreateDevice
  // can be called again.
  glContext = made;
  SDL_GL_SetSwapInterval(0);  // NOTE: some X servers refuse; not fatal
  state = std::make_shared<GlState>();
  // Needs the context to be current, and comes before the device and context are made because both
  // receive this state.
  state->caps = QueryCaps();
  state->blockSlots = blockSlots;
  state->sampleBaseLevelDirectly = sampleBaseLevelDirectly;
  *device = CreateGlDevice(state);
  *context = CreateGlContext(state, *device);
  *featureLevel = FeatureLevelOf(state->caps.version);
  return true;
}

bool GlGpu::CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc, GpuSwapChain** out) {
  *out = nullptr;
  if (!device || !glContext) return false;
  auto* swapChain = new GlSwapChain(state, window);
  // Builds the first back buffer, so GetBuffer(0) works as soon as the caller has the swap chain.
  swapChain->ResizeBuffers(desc.bufferCount, desc.width, desc.height, desc.format, desc.flags);
  *out = swapChain;
  return true;
}

GlFrameCounts GlGpu::TakeCounts() {
  if (!state) return {};
  const GlFrameCounts taken = state->counts;
  state->counts = GlFrameCounts{};
  return taken;
}

void GlGpu::SetObserver(GlObserver* observer) {
  if (state) state->observer = observer;
}

void GlGpu::InvalidateStateCache() {
  if (state) state->Invalidate();
}
