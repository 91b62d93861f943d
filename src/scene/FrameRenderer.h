// The game's two graphics jobs that belong to no single entity: loading the
// five shader files with the vertex input layout and the constant buffers,
// and drawing one frame in its fixed order before presenting it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Gpu.h"
#include "platform/Os.h"

// The five shader files in load order: vertex, sky vertex, pixel, terrain
// pixel, sky pixel. The build names them (each source's name with .cso).
constexpr const char* kShaderFiles[] = {COGMIRE_SHADER_FILES};
static_assert(sizeof(kShaderFiles) / sizeof(kShaderFiles[0]) == 5);

// The constant blocks of the five shaders by name: VS b0 object, PS b0 frame,
// PS b1 terrain (Light.h and Terrain.h hold their layouts).
constexpr ConstantBlockSlot kShaderBlocks[] = {
    {"ObjectConstants", ShaderStage::Vertex, 0},
    {"FrameConstants", ShaderStage::Pixel, 0},
    {"TerrainConstants", ShaderStage::Pixel, 1},
};

// The largest shader file read: the game's are a few kilobytes, and a driver
// may take seconds and gigabytes over a huge one.
constexpr uint64_t kMaxShaderFileBytes = 1 << 20;

// The shaders, the layout (the one made with the sky shader's bytes replaces
// the first) and the three constant buffers, into the resource manager. A
// file that cannot be read or compiled, and a pair of the three the materials
// draw with whose stages do not fit, are reported with a message box, before
// anything is drawn.
bool LoadGameShaders(GpuDevice* device, Os* os, GpuInputLayout** inputLayout);

// A pixel shader compiled from one of the files with extra lines (defines)
// after its version line, checked with the vertex shader it is drawn with;
// null (with a line on stderr for a pair that does not fit) when the file
// cannot be read or compiled.
GpuPixelShader* CreatePixelShaderVariant(GpuDevice* device, GpuVertexShader* drawnWith,
                                         const char* file, const std::string& defines);

// What a frame is drawn into and with.
struct FrameTargets {
  GpuContext* context = nullptr;
  GpuRenderTargetView* renderTarget = nullptr;
  GpuDepthStencilView* depthStencil = nullptr;
  GpuInputLayout* inputLayout = nullptr;
  GpuSwapChain* swapChain = nullptr;
};

// Clear, shared bindings, terrain and sky, lights, then drawObjects (the
// robot and the near enemies and pellets), the emitters farthest first, one
// sprite pass around drawOverlays, and present without waiting.
// beforePresent, when given, runs on the finished frame (the screenshot).
void DrawFrame(const FrameTargets& targets, void (*drawObjects)(), void (*drawOverlays)(),
               void (*beforePresent)() = nullptr);
