// The game's two graphics jobs that belong to no single entity: loading the
// five shader files with the vertex input layout and the constant buffers,
// and drawing one frame in its fixed order (world with distance culling,
// emitters farthest first, then the sprite pass) before presenting.
#include <algorithm>
#include <string>
#include <vector>

#include "app/DemoGame.h"
#include "app/Menu.h"
#include "assets/ResourceManager.h"
#include "assets/Terrain.h"
#include "platform/ContentFolder.h"
#include "gameplay/Enemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/Player.h"
#include "platform/Files.h"
#include "platform/SpriteBatch.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/ParticleEmitter.h"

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
constexpr uint32_t kVertexLayoutCount = sizeof(kVertexLayout) / sizeof(kVertexLayout[0]);

constexpr float kEnemyDrawRadii = 100.0f;
constexpr float kPelletDrawRadii = 300.0f;

GpuBuffer* CreateConstantBuffer(GpuDevice* device, uint32_t byteWidth) {
  BufferDesc desc;
  desc.byteWidth = byteWidth;
  desc.usage = Usage::Default;
  desc.bindFlags = BindFlag::ConstantBuffer;
  GpuBuffer* buffer = nullptr;
  device->CreateBuffer(desc, nullptr, &buffer);
  return buffer;
}

float DistanceToCamera(const Entity* entity) {
  return Distance(entity->WorldPosition(), resources->camera->WorldPosition());
}

}  // namespace

bool DemoGame::LoadShaders() {
  struct ShaderFile {
    const char* name;
    GpuVertexShader** vertexShader;  // exactly one of the two is set
    GpuPixelShader** pixelShader;
  };
  const ShaderFile files[] = {
      {"VertexShader.cso", &resources->vertexShader, nullptr},
      {"VertexShader_Skybox.cso", &resources->skyboxVertexShader, nullptr},
      {"PixelShader.cso", nullptr, &resources->pixelShader},
      {"PixelShader_Terrain.cso", nullptr, &resources->terrainPixelShader},
      {"PixelShader_Skybox.cso", nullptr, &resources->skyboxPixelShader},
  };
  for (const ShaderFile& file : files) {
    std::vector<uint8_t> bytes;
    const bool read = ReadFileBytes(file.name, &bytes);
    bool created = read;
    if (created && file.vertexShader) {
      created = device->CreateVertexShader(bytes.data(), bytes.size(), file.name, file.vertexShader);
      // The layout made with the sky shader replaces the first; it is the one drawn with.
      SafeRelease(inputLayout);
      created = created && device->CreateInputLayout(kVertexLayout, kVertexLayoutCount, bytes.data(),
                                                     bytes.size(), &inputLayout);
    } else if (created) {
      created = device->CreatePixelShader(bytes.data(), bytes.size(), file.name, file.pixelShader);
    }
    if (!created) {
      const std::string where = std::string(file.name) + " in " + WorkingFolder();
      os->MessageBox(std::string("Shader \"") + file.name + "\" cannot be loaded.",
                     read ? where + " is not a shader the graphics driver accepts"
                          : "no readable file " + where);
      return false;
    }
  }
  resources->objectConstantBuffer = CreateConstantBuffer(device, sizeof(ObjectConstants));
  resources->frameConstantBuffer = CreateConstantBuffer(device, sizeof(FrameConstants));
  resources->terrainConstantBuffer = CreateConstantBuffer(device, 480);
  return true;
}

void DemoGame::DrawGame() {
  const float clearColor[4] = {0.4f, 0.6f, 0.75f, 0.0f};
  context->ClearRenderTargetView(renderTargetView, clearColor);
  context->ClearDepthStencilView(depthStencilView, ClearFlag::Depth | ClearFlag::Stencil, 1.0f, 0);
  context->IASetInputLayout(inputLayout);
  context->IASetPrimitiveTopology(PrimitiveTopology::TriangleList);
  context->VSSetConstantBuffers(0, 1, &resources->objectConstantBuffer);
  context->PSSetConstantBuffers(0, 1, &resources->frameConstantBuffer);
  context->PSSetConstantBuffers(1, 1, &resources->terrainConstantBuffer);

  resources->terrain->Draw();
  for (Light* light : resources->lights) light->Draw();
  resources->player->Draw();
  for (Enemy* enemy : enemies) {
    if (enemy->health > 0 && DistanceToCamera(enemy) < kEnemyDrawRadii * enemy->radius) enemy->Draw();
  }
  for (Fuel* pellet : fuelPellets) {
    if (DistanceToCamera(pellet) < kPelletDrawRadii * pellet->radius) pellet->Draw();
  }
  std::vector<ParticleEmitter*>& emitters = resources->emitters;
  std::sort(emitters.begin(), emitters.end(), [](const ParticleEmitter* a, const ParticleEmitter* b) {
    return DistanceToCamera(a) > DistanceToCamera(b);
  });
  for (ParticleEmitter* emitter : emitters) emitter->Draw();

  SpriteBatch* sprites = resources->spriteBatch;
  sprites->Begin(resources->blendState, resources->samplerState, resources->depthStencilState,
                 resources->rasterizerState);
  if (menu->playing) resources->player->DrawOverlay();
  menu->DrawOverlay();
  DrawScreenshotNote();
  sprites->End();

  if (screenshotWanted) TakeScreenshot();
  swapChain->Present(0, 0);
}
