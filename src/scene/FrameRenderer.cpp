// Shader loading and the frame's draw order: the world (whose near objects
// the caller draws under its distance rule), emitters farthest first, then
// the sprite pass.
#include "scene/FrameRenderer.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "gameplay/ResourceManager.h"
#include "platform/ContentFolder.h"
#include "platform/Files.h"
#include "platform/SpriteBatch.h"
#include "scene/Camera.h"
#include "scene/ContactShadows.h"
#include "scene/Light.h"
#include "scene/ParticleEmitter.h"
#include "scene/Terrain.h"

namespace {

// The 72-byte Vertex: position, colour, texture coordinates, normal, tangent,
// binormal.
const InputElementDesc kVertexLayout[] = {
    {"POSITION", 0, Format::R32G32B32_Float, 0, 0, 0, 0},
    {"COLOR", 0, Format::R32G32B32A32_Float, 0, 12, 0, 0},
    {"TEXCOORD", 0, Format::R32G32_Float, 0, 28, 0, 0},
    {"NORMAL", 0, Format::R32G32B32_Float, 0, 36, 0, 0},
    {"TANGENT", 0, Format::R32G32B32_Float, 0, 48, 0, 0},
    {"BINORMAL", 0, Format::R32G32B32_Float, 0, 60, 0, 0},
};
// The offsets run on without gaps: 12 + 16 = 28, 28 + 8 = 36, and the last element ends at 60 + 12
// = 72, the vertex size. A new element must keep this chain and match the vertex data; the count
// follows by itself.
constexpr uint32_t kVertexLayoutCount = sizeof(kVertexLayout) / sizeof(kVertexLayout[0]);

// The null passed to CreateBuffer means no initial contents, so a block has to be uploaded before
// a draw relies on it.
GpuBuffer* CreateConstantBuffer(GpuDevice* device, uint32_t byteWidth) {
  BufferDesc desc;
  desc.byteWidth = byteWidth;
  desc.usage = Usage::Default;
  desc.bindFlags = BindFlag::ConstantBuffer;
  GpuBuffer* buffer = nullptr;
  device->CreateBuffer(desc, nullptr, &buffer);
  return buffer;
}

// Reads the translation of both world matrices, so a position set since the last update does not
// count yet. The camera must exist.
float DistanceToCamera(const Entity* entity) {
  return Distance(entity->WorldPosition(), resources->camera->WorldPosition());
}

}  // namespace

namespace {

// Reads and creates one shader file; false after its message box.
bool LoadShaderFile(GpuDevice* device, Os* os, const char* name, GpuVertexShader** vertexShader,
                    GpuPixelShader** pixelShader, GpuInputLayout** inputLayout) {
  std::vector<uint8_t> bytes;
  std::string reason;
  const bool read = ReadFileBytes(name, kMaxShaderFileBytes, &bytes, &reason);
  // A failed read skips both creation branches and goes straight to the message.
  bool created = read;
  if (created && vertexShader) {
    created = device->CreateVertexShader(bytes.data(), bytes.size(), name, vertexShader);
    // The layout made with the sky shader replaces the first; it is the one drawn with.
    SafeRelease(*inputLayout);
    // The layout is made from the bytes of the vertex shader just accepted; the && skips it after
    // a rejected one. The old layout is already released by then, so the caller's pointer must be
    // null or hold a live layout on entry.
    created = created && device->CreateInputLayout(kVertexLayout, kVertexLayoutCount, bytes.data(),
                                                   bytes.size(), inputLayout);
  } else if (created) {
    created = device->CreatePixelShader(bytes.data(), bytes.size(), name, pixelShader);
  }
  if (created) return true;
  // Three cases share one message: the file was read but refused, the read failed without a
  // reason, or it failed with one, which is then put after the name and folder.
  const std::string where = std::string(name) + " in " + WorkingFolder();
  if (read)
    reason = where + " is not a shader the graphics driver accepts";
  else if (reason.empty())
    reason = "no readable file " + where;
  else
    reason = where + ": " + reason;
  os->MessageBox(std::string("Shader \"") + name + "\" cannot be loaded.", reason);
  return false;
}

}  // namespace

// Stops at the first failure and leaves what was already created in the resource manager. The
// constant buffers are made last, so they exist only once every file and pair has passed.
bool LoadGameShaders(GpuDevice* device, Os* os, GpuInputLayout** inputLayout) {
  struct ShaderFile {
    const char* name;
    GpuVertexShader** vertexShader;  // exactly one of the two is set
    GpuPixelShader** pixelShader;
  };
  // The order matters for the two vertex shaders: with them swapped, the layout kept would come
  // from the ordinary one.
  const ShaderFile files[] = {
      {kShaderFiles[0], &resources->vertexShader, nullptr},
      {kShaderFiles[1], &resources->skyboxVertexShader, nullptr},
      {kShaderFiles[2], nullptr, &resources->pixelShader},
      {kShaderFiles[3], nullptr, &resources->terrainPixelShader},
      {kShaderFiles[4], nullptr, &resources->skyboxPixelShader},
  };
  for (const ShaderFile& file : files)
    if (!LoadShaderFile(device, os, file.name, file.vertexShader, file.pixelShader, inputLayout))
      return false;
  // The pairs the materials draw with: ordinary, terrain, sky.
  const std::pair<GpuVertexShader*, GpuPixelShader*> pairs[] = {
      {resources->vertexShader, resources->pixelShader},
      {resources->vertexShader, resources->terrainPixelShader},
      {resources->skyboxVertexShader, resources->skyboxPixelShader},
  };
  for (const auto& [vertexShader, pixelShader] : pairs) {
    std::string problem;
    if (device->CheckShaderPair(vertexShader, pixelShader, &problem)) continue;
    os->MessageBox("Shaders \"" + vertexShader->Name() + "\" and \"" + pixelShader->Name() +
                       "\" do not fit together.",
                   problem);
    return false;
  }
  resources->objectConstantBuffer = CreateConstantBuffer(device, sizeof(ObjectConstants));
  resources->frameConstantBuffer = CreateConstantBuffer(device, sizeof(FrameConstants));
  resources->terrainConstantBuffer = CreateConstantBuffer(device, kTerrainConstantBufferBytes);
  return true;
}

// Reports only a mismatched pair; the other failures return null silently, so a caller must be
// ready to go on without the variant.
GpuPixelShader* CreatePixelShaderVariant(GpuDevice* device, GpuVertexShader* drawnWith,
                                         const char* file, const std::string& defines) {
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!device || !ReadFileBytes(file, kMaxShaderFileBytes, &bytes, &reason)) return nullptr;
  std::string source(bytes.begin(), bytes.end());
  const size_t lineEnd = source.find('\n');
  // GLSL wants the version line ahead of other code, so the defines go right after its newline:
  // for "#version 330" the newline is at index 12 and the text goes in at 13. The defines must end
  // with a newline of their own, or the last one runs into the next source line.
  if (source.compare(0, 8, "#version") != 0 || lineEnd == std::string::npos) return nullptr;
  source.insert(lineEnd + 1, defines);
  GpuPixelShader* shader = nullptr;
  if (!device->CreatePixelShader(source.data(), source.size(), file, &shader)) return nullptr;
  std::string problem;
  if (!device->CheckShaderPair(drawnWith, shader, &problem)) {
    std::fprintf(stderr, "cogmire: a variant of %s is not used: %s\n", file, problem.c_str());
    // The return below relies on this release also clearing the pointer, which gives the caller
    // null.
    SafeRelease(shader);
  }
  return shader;
}

// The first two callbacks are called without a test and must not be null. The camera, terrain,
// sprite batch and constant buffers must be in place beforehand.
void DrawFrame(const FrameTargets& targets, void (*drawObjects)(), void (*drawOverlays)(),
               void (*beforePresent)()) {
  GpuContext* context = targets.context;
  const float clearColor[4] = {0.4f, 0.6f, 0.75f, 0.0f};
  context->ClearRenderTargetView(targets.renderTarget, clearColor);
  context->ClearDepthStencilView(targets.depthStencil, ClearFlag::Depth | ClearFlag::Stencil, 1.0f,
                                 0);
  // Bound once for the whole frame: Entity::DrawAlone sets no layout, topology or buffer slots
  // itself. The slots must agree with kShaderBlocks.
  context->IASetInputLayout(targets.inputLayout);
  context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  context->VSSetConstantBuffers(0, 1, &resources->objectConstantBuffer);
  context->PSSetConstantBuffers(0, 1, &resources->frameConstantBuffer);
  context->PSSetConstantBuffers(1, 1, &resources->terrainConstantBuffer);

  resources->terrain->Draw();
  for (Light* light : resources->lights) light->Draw();
  // Shadows are optional; when present, Begin must come before the objects and Draw after them.
  ContactShadows* shadows = resources->contactShadows;
  if (shadows) shadows->Begin(resources->camera->WorldPosition());
  drawObjects();
  if (shadows) shadows->Draw();
  std::vector<ParticleEmitter*>& emitters = resources->emitters;
  // Sorts the shared list itself, so emitter order does not persist between frames. Distances of
  // 5, 20 and 12 draw as 20, 12, 5, nearer ones over farther ones. The comparison must stay
  // strict, as std::sort requires; >= would break it for equal distances.
  std::sort(emitters.begin(), emitters.end(),
            [](const ParticleEmitter* a, const ParticleEmitter* b) {
              return DistanceToCamera(a) > DistanceToCamera(b);
            });
  for (ParticleEmitter* emitter : emitters) emitter->Draw();

  SpriteBatch* sprites = resources->spriteBatch;
  // Overlays must draw between Begin and End, under the states given here.
  sprites->Begin(resources->blendState, resources->samplerState, resources->depthStencilState,
                 resources->rasterizerState);
  drawOverlays();
  sprites->End();

  // Runs after the sprites are ended, so they are included, and before Present, after which the
  // back buffer's contents may no longer be kept.
  if (beforePresent) beforePresent();
  targets.swapChain->Present(0, 0);
}
