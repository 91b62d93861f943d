// A real GL device on a hidden SDL window (the offscreen driver when no
// display is set), with the back buffer and depth bound as the game binds
// them, the game's render states, and read-back of the frame through the
// device's own staging copy.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "instruments/BackBuffer.h"
#include "platform/GlGpu.h"
#include "platform/Gpu.h"
#include "scene/FrameRenderer.h"

using Rgba = std::array<int, 4>;

// Brings up a GL device on a hidden window and leaves it ready to draw, then lets a test look at
// the pixels. SetUp goes from SDL to window, device and swap chain, and then binds targets and
// states, each step using the one before. Tests draw through the shared context and must call
// ReadBack before Pixel, which reads the copied frame. TearDown also has to cope with a SetUp that
// stopped halfway, so the handles start null.
class GlFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kWidth = 1280;
  static constexpr uint32_t kHeight = 720;

  void SetUp() override {
    // The last argument 0 keeps a driver already set in the environment. SDL reads the variable in
    // SDL_Init, so it must be set before that.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL applies GL attributes when a window is created, so they are requested before
    // SDL_CreateWindow.
    GlGpu::RequestContextAttributes();
    window = SDL_CreateWindow("render test", 0, 0, kWidth, kHeight,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gpu = std::make_unique<GlGpu>(
        window, std::vector<ConstantBlockSlot>(std::begin(kShaderBlocks), std::end(kShaderBlocks)));
    ASSERT_TRUE(gpu->CreateDevice(&device, &context, &featureLevel));
    SwapChainDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    ASSERT_TRUE(gpu->CreateSwapChain(device, desc, &swapChain));
    BindTargets(kWidth, kHeight);
    CreateGameStates();
  }

  void TearDown() override {
    // Unbinds everything first, so the context no longer uses the targets and states released
    // below. It is null if SetUp failed early.
    if (context) context->ClearState();
    SafeRelease(renderTarget);
    SafeRelease(depthView);
    SafeRelease(depthTexture);
    SafeRelease(blendState);
    SafeRelease(opaqueBlendState);
    SafeRelease(samplerState);
    SafeRelease(depthStencilState);
    SafeRelease(rasterizerState);
    SafeRelease(swapChain);
    SafeRelease(context);
    SafeRelease(device);
    // GlGpu was given the window, so it goes before the window is destroyed.
    gpu.reset();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // What the game's resize does: buffers, views, targets and the viewport.
  void BindTargets(uint32_t width, uint32_t height) {
    // The old view refers to the back buffer, so it is let go before the resize. On the first call
    // these three are still null.
    SafeRelease(renderTarget);
    SafeRelease(depthView);
    SafeRelease(depthTexture);
    ASSERT_TRUE(swapChain->ResizeBuffers(1, width, height, Format::R8G8B8A8_UNorm, 0));
    GpuTexture2D* backBuffer = nullptr;
    ASSERT_TRUE(swapChain->GetBuffer(0, &backBuffer));
    ASSERT_TRUE(device->CreateRenderTargetView(backBuffer, &renderTarget));
    // GetBuffer handed out a reference of its own; the view is all that is needed from here on.
    backBuffer->Release();
    Texture2DDesc depth;
    depth.width = width;
    depth.height = height;
    depth.format = Format::D24_UNorm_S8_UInt;
    depth.bindFlags = BindFlag::DepthStencil;
    ASSERT_TRUE(device->CreateTexture2D(depth, nullptr, &depthTexture));
    ASSERT_TRUE(device->CreateDepthStencilView(depthTexture, &depthView));
    context->OMSetRenderTargets(1, &renderTarget, depthView);
    const Viewport viewport{0, 0, float(width), float(height), 0, 1};
    context->RSSetViewports(1, &viewport);
  }

  void CreateGameStates() {
    BlendDesc blend;
    // Colour is source * alpha + target * (1 - alpha): 200 at alpha 0.5 over 100 gives 150. Both
    // alpha factors are Zero, so a blended draw leaves alpha 0 in the frame.
    blend.renderTarget[0] = {true,        Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add,
                             Blend::Zero, Blend::Zero,     BlendOp::Add,       0xF};
    ASSERT_TRUE(device->CreateBlendState(blend, &blendState));
    BlendDesc opaque;
    // Only created here; blendState is the one bound below, and a test that wants opaque writes
    // binds this itself.
    opaque.renderTarget[0].renderTargetWriteMask = 0xF;
    ASSERT_TRUE(device->CreateBlendState(opaque, &opaqueBlendState));
    SamplerDesc sampler;  // point, wrap, maxLOD 0
    ASSERT_TRUE(device->CreateSamplerState(sampler, &samplerState));
    DepthStencilDesc depth;
    depth.depthEnable = true;
    depth.depthWriteMask = DepthWriteMask::All;
    // Equal depth passes, so a surface drawn again at the same depth replaces the first, and depth
    // 1 still passes after a clear to 1.
    depth.depthFunc = ComparisonFunc::LessEqual;
    ASSERT_TRUE(device->CreateDepthStencilState(depth, &depthStencilState));
    RasterizerDesc rasterizer;
    rasterizer.depthClipEnable = false;
    ASSERT_TRUE(device->CreateRasterizerState(rasterizer, &rasterizerState));
    context->OMSetBlendState(blendState, nullptr, 0xFFFFFFFF);
    context->OMSetDepthStencilState(depthStencilState, 0);
    context->RSSetState(rasterizerState);
  }

  void Clear(float r, float g, float b, float a) {
    const float color[4] = {r, g, b, a};
    context->ClearRenderTargetView(renderTarget, color);
    context->ClearDepthStencilView(depthView, ClearFlag::Depth | ClearFlag::Stencil, 1.0f, 0);
  }

  // The frame, top row first, through a staging copy of the back buffer.
  void ReadBack() {
    ASSERT_TRUE(ReadBackBuffer(device, context, swapChain, &frame, &frameWidth, &frameHeight));
  }

  // Four bytes per pixel: in a frame 1280 wide, (10, 2) starts at (2 * 1280 + 10) * 4 = 10280. The
  // coordinates are not checked and must lie inside the frame.
  Rgba Pixel(uint32_t x, uint32_t y) const {
    const uint8_t* p = frame.data() + (size_t(y) * frameWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
  }

  // Each channel is compared by itself, alpha included, and a difference equal to the tolerance
  // still passes.
  static bool Near(const Rgba& a, const Rgba& b, int tolerance) {
    for (int i = 0; i < 4; ++i)
      if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
  }

  // EXPECT is used because ASSERT can't return from a function with a result. The fixture keeps no
  // pointer to the shader, so the caller has to release it.
  GpuVertexShader* VertexShader(const std::string& source, const std::string& name) {
    GpuVertexShader* shader = nullptr;
    EXPECT_TRUE(device->CreateVertexShader(source.data(), source.size(), name, &shader));
    return shader;
  }
  GpuPixelShader* PixelShader(const std::string& source, const std::string& name) {
    GpuPixelShader* shader = nullptr;
    EXPECT_TRUE(device->CreatePixelShader(source.data(), source.size(), name, &shader));
    return shader;
  }

  SDL_Window* window = nullptr;
  std::unique_ptr<GlGpu> gpu;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  GpuSwapChain* swapChain = nullptr;
  uint32_t featureLevel = 0;
  GpuRenderTargetView* renderTarget = nullptr;
  GpuTexture2D* depthTexture = nullptr;
  GpuDepthStencilView* depthView = nullptr;
  GpuBlendState* blendState = nullptr;
  GpuBlendState* opaqueBlendState = nullptr;
  GpuSamplerState* samplerState = nullptr;
  GpuDepthStencilState* depthStencilState = nullptr;
  GpuRasterizerState* rasterizerState = nullptr;
  std::vector<uint8_t> frame;
  uint32_t frameWidth = 0, frameHeight = 0;
};
