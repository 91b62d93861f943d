// The game on GL for render tests and benchmarks.
#include "instruments/GameOnGl.h"

#include <algorithm>

#include "gameplay/ResourceManager.h"
#include "instruments/BackBuffer.h"
#include "scene/FrameRenderer.h"
#include "scene/Terrain.h"

// A key counts as down for as long as its code is in the held list, however often it is polled.
// 0x8000 sets just the top bit, so the int16_t result is -32768, and a test for a negative value
// or for that bit both see it; duplicates in the list change nothing.
int16_t ScriptedOs::GetAsyncKeyState(int virtualKey) {
  return std::find(held.begin(), held.end(), virtualKey) != held.end() ? int16_t(0x8000) : 0;
}

// Reads the finished frame back just before Present when asked, and notes when
// Present was called.
class GameOnGl::TimedSwapChain : public GpuSwapChain {
 public:
  TimedSwapChain(GameOnGl& owner, GpuSwapChain* inner) : owner(owner), inner(inner) {}
  ~TimedSwapChain() override { inner->Release(); }
  bool ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format,
                     uint32_t flags) override {
    return inner->ResizeBuffers(count, width, height, format, flags);
  }
  bool GetBuffer(uint32_t index, GpuTexture2D** out) override {
    return inner->GetBuffer(index, out);
  }
  bool Present(uint32_t syncInterval, uint32_t flags) override {
    // Taken before the read-back, so the cost of copying the frame stays out of the recorded time.
    owner.presented = Clock::now();
    if (owner.readBack) {
      // Cleared first, so one request covers one frame even if the read fails; a failure leaves
      // the frame empty instead of showing an older one.
      owner.readBack = false;
      if (!ReadBackBuffer(owner.game.device, owner.game.context, inner, &owner.frame))
        owner.frame.clear();
    }
    return inner->Present(syncInterval, flags);
  }

 private:
  GameOnGl& owner;
  GpuSwapChain* inner;
};

// The GL backend on the game's window, which exists only once the game has
// created it, with the timed swap chain in front.
class GameOnGl::Platform : public GpuPlatform {
 public:
  Platform(GameOnGl& owner, bool shortcuts) : owner(owner), shortcuts(shortcuts) {}
  bool CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) override {
    *device = nullptr;
    *context = nullptr;
    if (!owner.os.NativeWindow()) return false;
    // Built here and not in the constructor, because it needs the window handle; until then Gl()
    // returns null and CreateSwapChain fails.
    gl = std::make_unique<GlGpu>(
        owner.os.NativeWindow(),
        std::vector<ConstantBlockSlot>(std::begin(kShaderBlocks), std::end(kShaderBlocks)));
    gl->sampleBaseLevelDirectly = shortcuts;
    return gl->CreateDevice(device, context, featureLevel);
  }
  bool CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc, GpuSwapChain** out) override {
    *out = nullptr;
    GpuSwapChain* inner = nullptr;
    if (!gl || !gl->CreateSwapChain(device, desc, &inner)) return false;
    *out = new TimedSwapChain(owner, inner);
    return true;
  }

  GameOnGl& owner;
  const bool shortcuts;
  std::unique_ptr<GlGpu> gl;
};

namespace {

// Returns the old folder so that the initializer of previousDir, the first member, can switch
// folders before the game is constructed. A folder that can't be entered throws.
std::filesystem::path Enter(const std::filesystem::path& dir) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  return previous;
}

}  // namespace

GameOnGl::GameOnGl(const std::filesystem::path& contentDir, bool shortcuts)
    : previousDir(Enter(contentDir)),
      gpu(std::make_unique<Platform>(*this, shortcuts)),
      culling(*gpu),
      game(&os, &culling) {
  culling.enabled = shortcuts;
}

GameOnGl::~GameOnGl() {
  // The error_code overload keeps a vanished folder from throwing out of the destructor. This body
  // runs before the members are destroyed, so the game is torn down back in the previous folder.
  std::error_code ignored;
  std::filesystem::current_path(previousDir, ignored);
}

bool GameOnGl::Start() {
  if (!game.Initialize()) return false;
  // Only after Initialize has succeeded, since the lines below use the manager and its terrain.
  culling.WatchGame(*resources);
  resources->drawCulling.enabled = culling.enabled;
  if (resources->terrain) resources->terrain->drawPacked = culling.enabled;
  return true;
}

GlGpu* GameOnGl::Gl() const { return gpu->gl.get(); }

uint32_t GameOnGl::Width() const { return uint32_t(game.width); }
uint32_t GameOnGl::Height() const { return uint32_t(game.height); }
