// Draw-call cost of the GL backend: frames of 2,000 indexed draws of a cube,
// each after two constant-block uploads (object 192 bytes, frame 480 bytes),
// as every game object draws. Reports microseconds per draw for submission
// alone and until the frame is finished, at 1280 x 720 on the offscreen
// driver unless SDL_VIDEODRIVER says otherwise.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/GlGpu.h"

namespace {

// Two passes of identical frames are timed, one uploading both constant blocks before each draw
// and one leaving them alone, so that the difference isolates the uploads. Main builds the device,
// cube buffers, shaders and pipeline state once; a local lambda then runs both passes over those
// shared objects and the same two CPU-side blocks. The uploading pass has to come first, because
// the other draws with whatever it left in the buffers. Warm-up frames do the full work but are
// not recorded, and medians are taken over the rest.
constexpr int kDraws = 2000;
// These frames run before recording starts, so first-use costs such as shader compilation stay out
// of the medians.
constexpr int kWarmupFrames = 5;
constexpr int kFrames = 40;

// NOTE: a copy of the game's blocks and vertex layout (content/shaders) on
// purpose: the yardstick measures the backend with a program of fixed cost,
// so edits to the game's shaders do not move its figures.
const char kVertexShader[] = R"(#version 330 core
layout(std140) uniform ObjectConstants {
  mat4 world;
  mat4 view;
  mat4 projection;
};
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in vec3 inNormal;
out vec4 color;
void main() {
  gl_Position = vec4(inPosition, 1.0) * world * view * projection;
#if !CLIP_DEPTH_ZERO_TO_ONE
  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
#endif
  color = inColor * (0.5 + 0.5 * abs(inNormal.z)) + vec4(inTexCoord, 0.0, 0.0) * 0.0;
}
)";

// Under std140 the 28 lights fill bytes 0 to 447, so opacity is float 112 of the block, the three
// ints are 113 to 115, tint starts at 116 and hasLightMap at 119 ends it at 480 bytes. Main fills
// the block by these indices, so a changed member here moves them too.
const char kPixelShader[] = R"(#version 330 core
layout(std140) uniform FrameConstants {
  vec4 lights[28];
  float opacity;
  int lightCount;
  int hasNormalMap;
  int lit;
  vec3 tint;
  int hasLightMap;
};
in vec4 color;
out vec4 outColor;
void main() { outColor = vec4(color.rgb * tint, opacity); }
)";

// Eighteen floats, of which the shader reads the first twelve; tangent and binormal stay zero and
// are there to give the vertex its full stride.
struct Vertex {
  float position[3], color[4], uv[2], normal[3], tangent[3], binormal[3];
};
// The byte offsets in the input layout are written by hand and rely on there being no padding.
static_assert(sizeof(Vertex) == 72);

// Vertices are appended but the indices are replaced and count from 0, so the vertex list must
// come in empty.
void Cube(std::vector<Vertex>* vertices, std::vector<uint32_t>* indices) {
  // The bits of i choose the corner: 5 is binary 101, giving x = 0.5, y = -0.5, z = 0.5.
  for (int i = 0; i < 8; ++i) {
    Vertex v{};
    v.position[0] = (i & 1) ? 0.5f : -0.5f;
    v.position[1] = (i & 2) ? 0.5f : -0.5f;
    v.position[2] = (i & 4) ? 0.5f : -0.5f;
    v.color[0] = v.color[1] = v.color[2] = v.color[3] = 1;
    // All corners share this normal, which makes the shader's factor 0.5 + 0.5 * 1 = 1 and leaves
    // the colour white.
    v.normal[2] = 1;
    vertices->push_back(v);
  }
  // Two triangles for each side, in the order -z, +z, -y, +y, -x, +x.
  const uint32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  indices->assign(faces, faces + 36);
}

// Row-vector matrices, stored transposed as the game uploads them.
void Transposed(const float m[16], float* out) {
  // The x translation m[12] lands in out[3], the end of the first GLSL column, where the shader's
  // vector-times-matrix product expects it.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = m[r * 4 + c];
}

// Sorts its own copy. The list must not be empty; with an even count the upper middle is taken, so
// 40 frames give the 21st smallest.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // As the game does at start-up: keep llvmpipe's per-frame memory mapped.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc accepts
  // Freed memory at the top of the heap is returned to the system only beyond 256 MB, and the heap
  // grows with 64 MB to spare, so frames reuse pages instead of faulting them in again.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  // SDL applies GL attributes when a window is created, so this has to precede SDL_CreateWindow.
  GlGpu::RequestContextAttributes();
  SDL_Window* window =
      SDL_CreateWindow("gpu_draw_bench", 0, 0, 1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  // Both blocks use slot 0, but of different stages, matching the VSSetConstantBuffers and
  // PSSetConstantBuffers calls below.
  GlGpu gpu(window, {{"ObjectConstants", ShaderStage::Vertex, 0},
                     {"FrameConstants", ShaderStage::Pixel, 0}});
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  uint32_t level = 0;
  if (!window || !gpu.CreateDevice(&device, &context, &level)) {
    std::fprintf(stderr, "no GL 3.3 core device\n");
    return 1;
  }
  SwapChainDesc swapDesc;
  swapDesc.width = 1280;
  swapDesc.height = 720;
  GpuSwapChain* swapChain = nullptr;
  gpu.CreateSwapChain(device, swapDesc, &swapChain);
  GpuTexture2D* backBuffer = nullptr;
  swapChain->GetBuffer(0, &backBuffer);
  GpuRenderTargetView* target = nullptr;
  device->CreateRenderTargetView(backBuffer, &target);
  Texture2DDesc depthDesc;
  depthDesc.width = 1280;
  depthDesc.height = 720;
  depthDesc.format = Format::D24_UNorm_S8_UInt;
  depthDesc.bindFlags = BindFlag::DepthStencil;
  GpuTexture2D* depthTexture = nullptr;
  device->CreateTexture2D(depthDesc, nullptr, &depthTexture);
  GpuDepthStencilView* depth = nullptr;
  device->CreateDepthStencilView(depthTexture, &depth);
  context->OMSetRenderTargets(1, &target, depth);
  const Viewport viewport{0, 0, 1280, 720, 0, 1};
  context->RSSetViewports(1, &viewport);

  GpuVertexShader* vs = nullptr;
  GpuPixelShader* ps = nullptr;
  // The - 1 leaves out the string's terminating zero.
  device->CreateVertexShader(kVertexShader, sizeof kVertexShader - 1, "bench.vs", &vs);
  device->CreatePixelShader(kPixelShader, sizeof kPixelShader - 1, "bench.ps", &ps);
  const InputElementDesc layoutDesc[] = {
      {"POSITION", 0, Format::R32G32B32_Float, 0, 0, 0, 0},
      {"COLOR", 0, Format::R32G32B32A32_Float, 0, 12, 0, 0},
      {"TEXCOORD", 0, Format::R32G32_Float, 0, 28, 0, 0},
      {"NORMAL", 0, Format::R32G32B32_Float, 0, 36, 0, 0},
      {"TANGENT", 0, Format::R32G32B32_Float, 0, 48, 0, 0},
      {"BINORMAL", 0, Format::R32G32B32_Float, 0, 60, 0, 0},
  };
  GpuInputLayout* layout = nullptr;
  device->CreateInputLayout(layoutDesc, 6, kVertexShader, sizeof kVertexShader - 1, &layout);

  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  Cube(&vertices, &indices);
  BufferDesc vbDesc;
  vbDesc.byteWidth = uint32_t(vertices.size() * sizeof(Vertex));
  vbDesc.bindFlags = BindFlag::VertexBuffer;
  const SubresourceData vbData{vertices.data(), 0, 0};
  GpuBuffer* vb = nullptr;
  device->CreateBuffer(vbDesc, &vbData, &vb);
  BufferDesc ibDesc;
  ibDesc.byteWidth = uint32_t(indices.size() * 4);
  ibDesc.bindFlags = BindFlag::IndexBuffer;
  const SubresourceData ibData{indices.data(), 0, 0};
  GpuBuffer* ib = nullptr;
  device->CreateBuffer(ibDesc, &ibData, &ib);
  BufferDesc cbDesc;
  cbDesc.bindFlags = BindFlag::ConstantBuffer;
  // Three 4 x 4 float matrices, the 48 floats of objectBlock; the 480 below are the 120 floats of
  // frameBlock.
  cbDesc.byteWidth = 192;
  GpuBuffer* objectBuffer = nullptr;
  device->CreateBuffer(cbDesc, nullptr, &objectBuffer);
  cbDesc.byteWidth = 480;
  GpuBuffer* frameBuffer = nullptr;
  device->CreateBuffer(cbDesc, nullptr, &frameBuffer);

  BlendDesc blendDesc;
  // Blending is on as for a translucent object, yet with opacity 1 the source colour simply
  // replaces the target's.
  blendDesc.renderTarget[0] = {true,        Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add,
                               Blend::Zero, Blend::Zero,     BlendOp::Add,       0xF};
  GpuBlendState* blend = nullptr;
  device->CreateBlendState(blendDesc, &blend);
  DepthStencilDesc depthStencilDesc;
  depthStencilDesc.depthEnable = true;
  depthStencilDesc.depthWriteMask = DepthWriteMask::All;
  depthStencilDesc.depthFunc = ComparisonFunc::LessEqual;
  GpuDepthStencilState* depthStencil = nullptr;
  device->CreateDepthStencilState(depthStencilDesc, &depthStencil);
  RasterizerDesc rasterizerDesc;
  rasterizerDesc.depthClipEnable = false;
  GpuRasterizerState* rasterizer = nullptr;
  device->CreateRasterizerState(rasterizerDesc, &rasterizer);
  context->OMSetBlendState(blend, nullptr, 0xFFFFFFFF);
  context->OMSetDepthStencilState(depthStencil, 0);
  context->RSSetState(rasterizer);

  // Objects on a 50 x 40 grid in front of the camera; an orthographic-ish
  // projection keeps every cube on screen (a few pixels each).
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float projection[16] = {1.0f / 26, 0, 0,     0, 0, 1.0f / 21, 0,    0,
                                0,         0, 0.01f, 0, 0, 0,         0.5f, 1};
  float objectBlock[48];
  // Zero bits read as 0 for the int members too, so the light count and flags need no separate
  // write.
  float frameBlock[120] = {};
  frameBlock[112] = 1.0f;                                      // opacity
  frameBlock[116] = frameBlock[117] = frameBlock[118] = 1.0f;  // tint
  // World, view and projection take 16 floats each; the world part at 0 is filled per draw.
  Transposed(identity, objectBlock + 16);
  Transposed(projection, objectBlock + 32);

  // The second pass leaves the constants alone: the difference is what the
  // per-draw uploads and rebinding cost.
  auto run = [&](bool uploads, const char* label) {
    std::vector<double> submit, total;
    for (int frame = 0; frame < kWarmupFrames + kFrames; ++frame) {
      // Clearing and binding fall inside the timed span, their cost spread over the 2,000 draws.
      const auto start = std::chrono::steady_clock::now();
      const float clear[4] = {0.4f, 0.6f, 0.75f, 0};
      context->ClearRenderTargetView(target, clear);
      context->ClearDepthStencilView(depth, ClearFlag::Depth | ClearFlag::Stencil, 1, 0);
      context->IASetInputLayout(layout);
      context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
      context->VSSetConstantBuffers(0, 1, &objectBuffer);
      context->PSSetConstantBuffers(0, 1, &frameBuffer);
      context->VSSetShader(vs);
      context->PSSetShader(ps);
      context->IASetVertexBuffers(0, vb, sizeof(Vertex), 0);
      context->IASetIndexBuffer(ib, Format::R32_UInt, 0);
      for (int i = 0; i < kDraws; ++i) {
        // Draw 1234 is column 34, row 24, so its cube sits at x = 9, y = 4; i / 50 must stay an
        // integer division.
        const float world[16] = {
            0.8f, 0, 0, 0, 0, 0.8f, 0, 0, 0, 0, 0.8f, 0, float(i % 50) - 25, float(i / 50) - 20,
            10,   1};
        Transposed(world, objectBlock);
        // Changes the block's bytes from draw to draw. Both passes fill the blocks, so this CPU
        // work cancels out of their difference.
        frameBlock[0] = float(i);
        // Without uploads all cubes keep the last position, x = 24, y = 19, and still pass the
        // depth test because it accepts equal depth.
        if (uploads) context->UpdateSubresource(objectBuffer, 0, nullptr, objectBlock, 0, 0);
        if (uploads) context->UpdateSubresource(frameBuffer, 0, nullptr, frameBlock, 0, 0);
        context->DrawIndexed(36, 0, 0);
      }
      const auto submitted = std::chrono::steady_clock::now();
      glFinish();  // NOTE: the offscreen driver's swap does not wait for the frame
      const auto finished = std::chrono::steady_clock::now();
      swapChain->Present(0, 0);
      // Skipped only after Present, so warm-up frames go through the same steps as measured ones.
      if (frame < kWarmupFrames) continue;
      submit.push_back(std::chrono::duration<double, std::micro>(submitted - start).count() /
                       kDraws);
      total.push_back(std::chrono::duration<double, std::micro>(finished - start).count() / kDraws);
    }
    std::printf("%s\n  submission: %.2f us/draw\n  to finish:  %.2f us/draw (%.2f ms/frame)\n",
                label, Median(submit), Median(total), Median(total) * kDraws / 1000);
  };
  std::printf("renderer: %s, 1280x720, %d draws a frame, median of %d frames\n",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)), kDraws, kFrames);
  run(true, "two constant uploads per draw");
  run(false, "no constant uploads");

  // Unbinds the pipeline's objects before they are released; the context and device go last, after
  // what was created from them.
  context->ClearState();
  for (GpuObject* object : std::initializer_list<GpuObject*>{
           vs, ps, layout, vb, ib, objectBuffer, frameBuffer, blend, depthStencil, rasterizer,
           target, depth, depthTexture, backBuffer, swapChain, context, device})
    object->Release();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
