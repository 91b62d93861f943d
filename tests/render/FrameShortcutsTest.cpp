// The shortcuts of drawing (the scene's culling of draws and ground runs
// outside the view, the GL backend's direct sampling of mip 0) must leave
// every pixel of the real game's frame as it is: the same scripted drive is
// rendered with and without them and the read-back frames are compared exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BackBuffer.h"
#include "app/DemoGame.h"
#include "app/InputState.h"
#include "app/Menu.h"
#include "assets/ResourceManager.h"
#include "platform/GlGpu.h"
#include "platform/GlReplay.h"
#include "platform/SdlOs.h"
#include "scene/FrameRenderer.h"
#include "scene/ViewCulling.h"

namespace {

class ScriptedOs : public SdlOs {
 public:
  int16_t GetAsyncKeyState(int virtualKey) override {
    return std::find(held.begin(), held.end(), virtualKey) != held.end() ? int16_t(0x8000) : 0;
  }
  std::vector<int> held;
};

// Reads the finished frame back just before it is presented, when asked.
class ReadBackSwapChain : public GpuSwapChain {
 public:
  ReadBackSwapChain(GpuSwapChain* inner, GpuDevice* device, GpuContext* context)
      : inner(inner), device(device), context(context) {}
  ~ReadBackSwapChain() override { inner->Release(); }
  bool ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, Format format, uint32_t flags) override {
    return inner->ResizeBuffers(count, width, height, format, flags);
  }
  bool GetBuffer(uint32_t index, GpuTexture2D** out) override { return inner->GetBuffer(index, out); }
  bool Present(uint32_t syncInterval, uint32_t flags) override {
    if (readBack) ReadBack();
    readBack = false;
    return inner->Present(syncInterval, flags);
  }

  bool readBack = false;
  std::vector<std::vector<uint8_t>> frames;

 private:
  void ReadBack() {
    frames.emplace_back();
    ASSERT_TRUE(ReadBackBuffer(device, context, inner, &frames.back()));
  }

  GpuSwapChain* inner;
  GpuDevice* device;
  GpuContext* context;
};

class ReadBackGpu : public GpuPlatform {
 public:
  explicit ReadBackGpu(SdlOs& os) : os(os) {}
  bool CreateDevice(GpuDevice** device, GpuContext** context, uint32_t* featureLevel) override {
    gl = std::make_unique<GlGpu>(os.NativeWindow(),
                                 std::vector<ConstantBlockSlot>(std::begin(kShaderBlocks), std::end(kShaderBlocks)));
    if (!gl->CreateDevice(device, context, featureLevel)) return false;
    this->device = *device;
    this->context = *context;
    return true;
  }
  bool CreateSwapChain(GpuDevice* device, const SwapChainDesc& desc, GpuSwapChain** out) override {
    GpuSwapChain* inner = nullptr;
    if (!gl->CreateSwapChain(device, desc, &inner)) return false;
    swapChain = new ReadBackSwapChain(inner, this->device, context);
    *out = swapChain;
    return true;
  }
  SdlOs& os;
  std::unique_ptr<GlGpu> gl;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  ReadBackSwapChain* swapChain = nullptr;
};

struct Drive {
  std::vector<std::vector<uint8_t>> frames;
  // Summed over the read-back frames.
  uint64_t gameDraws = 0, culledDraws = 0, triangles = 0;
};

// The robot drives ahead, then turns; frames are read back along the way
// (the first one near the spawn point, once the camera has a view).
Drive RenderDrive(bool shortcuts) {
  setenv("COGMIRE_PLAIN_GL", shortcuts ? "0" : "1", 1);
  Drive drive;
  ScriptedOs os;
  ReadBackGpu gpu(os);
  CullingGpu culling(gpu);
  culling.enabled = shortcuts;
  {
    DemoGame game(&os, &culling);
    EXPECT_TRUE(game.Initialize());
    culling.WatchGame(*resources);
    resources->randomEngine.seed(7);
    std::srand(7);
    game.NewGame();
    menu->playing = true;
    const int readAt[] = {2, 25, 45, 60};
    for (int frame = 0; frame <= 60; ++frame) {
      os.held = frame < 30 ? std::vector<int>{'W'} : std::vector<int>{'W', 'A'};
      inputState->Poll();
      game.UpdateGame(1.0f / 60);
      const bool read = std::find(std::begin(readAt), std::end(readAt), frame) != std::end(readAt);
      gpu.gl->Instruments()->TakeCounts();
      culling.TakeCounts();
      gpu.swapChain->readBack = read;
      game.DrawGame();
      const GlFrameCounts counts = gpu.gl->Instruments()->TakeCounts();
      const CullingCounts culled = culling.TakeCounts();
      if (read) {
        drive.culledDraws += culled.culledDraws;
        drive.triangles += counts.triangles;
        drive.gameDraws += counts.draws + culled.culledDraws;
      }
    }
    drive.frames = gpu.swapChain->frames;
  }
  unsetenv("COGMIRE_PLAIN_GL");
  return drive;
}

TEST(FrameShortcutsTest, GameFramesAreUnchangedByCullingAndDirectSampling) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ASSERT_EQ(chdir(COGMIRE_GAME_DIR), 0);
  const Drive plain = RenderDrive(false);
  const Drive fast = RenderDrive(true);

  // The shortcuts did something, or the comparison proves nothing.
  EXPECT_EQ(plain.culledDraws, 0u);
  EXPECT_EQ(fast.gameDraws, plain.gameDraws);
  EXPECT_GT(fast.culledDraws, fast.gameDraws / 4);
  EXPECT_LT(fast.triangles * 2, plain.triangles);

  ASSERT_EQ(plain.frames.size(), 4u);
  ASSERT_EQ(fast.frames.size(), plain.frames.size());
  for (size_t i = 0; i < plain.frames.size(); ++i) {
    ASSERT_EQ(plain.frames[i].size(), fast.frames[i].size());
    size_t differing = 0;
    for (size_t p = 0; p < plain.frames[i].size(); p += 4)
      differing += !std::equal(&plain.frames[i][p], &plain.frames[i][p] + 4, &fast.frames[i][p]);
    EXPECT_EQ(differing, 0u) << "frame " << i;
    // A frame of the world, not an empty one: many pixels differ from the first.
    size_t unlikeFirst = 0;
    for (size_t p = 0; p < fast.frames[i].size(); p += 4)
      unlikeFirst += !std::equal(&fast.frames[i][p], &fast.frames[i][p] + 4, &fast.frames[i][0]);
    EXPECT_GT(unlikeFirst, fast.frames[i].size() / 8) << "frame " << i;
  }
}

}  // namespace
