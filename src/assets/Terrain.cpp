// The terrain: loads its folder (heightmap grid or mesh file, base texture,
// detail map, up to five splat layers, the sky), keeps the sky on the camera
// and draws sky first, then the ground with the terrain constants. The ground
// query lives with the grid it reads, in HeightmapGrid.cpp.
#include "assets/Terrain.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "assets/ResourceManager.h"
#include "assets/TextureLoader.h"
#include "platform/Os.h"
#include "scene/Camera.h"
#include "scene/Skybox.h"

namespace {

std::string Folder(const std::string& name) { return "Terrains\\" + name + "\\"; }

// The terrain buffer is longer (kTerrainConstantBufferBytes) than the block it carries;
// a whole-buffer update reads the buffer's full length from its source, so the
// block goes up inside a zeroed copy of that length.
void UploadTerrainConstants() {
  GpuBuffer* buffer = resources->terrainConstantBuffer;
  if (!buffer) return;
  // The buffer may be larger than the block; the rest is uploaded as zeros.
  // Every frame does this, so the usual size lives on the stack.
  const size_t size = std::max<size_t>(buffer->GetDesc().byteWidth, sizeof(TerrainConstants));
  std::array<uint8_t, kTerrainConstantBufferBytes> onStack{};
  std::vector<uint8_t> onHeap;
  uint8_t* block = onStack.data();
  if (size > onStack.size()) {
    onHeap.assign(size, 0);
    block = onHeap.data();
  }
  std::memcpy(block, &resources->terrainConstants, sizeof(TerrainConstants));
  resources->context->UpdateSubresource(buffer, 0, nullptr, block, 0, 0);
}

}  // namespace

Terrain::Terrain(Float3 scale, bool fromHeightmap, const std::string& name, float param1,
                 float param2)
    : Entity(Float3{0, 0, 0}, Float3{0, 0, 0}, scale, nullptr, nullptr) {
  maxLayers = 5;
  layerScales.clear();

  const std::string folder = Folder(name);
  const std::string meshName = name + "TerrainMesh";
  const std::string materialName = name + "TerrainMat";
  if (fromHeightmap) {
    heightmapMesh = new Mesh(true, scale, folder + "heightmap.png");
    resources->AddMesh(meshName, heightmapMesh);
  } else {
    resources->AddMesh(meshName, folder + "mesh.ply");
  }

  resources->AddMaterial(resources->samplerState, resources->vertexShader,
                         resources->terrainPixelShader, materialName, folder + "baseTexture.png",
                         "", "");

  mesh = resources->meshes[meshName];
  material = resources->materials[materialName];
  layerTextureCount = 0;

  skybox = new Skybox(folder + "Skybox\\");  // the folder ImageFiles names

  LoadTexture(&detailMap, nullptr, folder + "detailmap.png");

  // Layer folders may have gaps; only the first maxLayers numbers are looked for.
  for (int k = 1; k <= maxLayers; ++k) {
    const std::string layerFolder = folder + "Layer" + std::to_string(k) + "\\";
    if (resources->os && resources->os->FolderExists(layerFolder))
      AddLayer(layerFolder + "splatmap.png", layerFolder + "texture.png", Float2{100, 100});
  }

  shaderParams[0] = param1;
  shaderParams[1] = param2;
}

Terrain::~Terrain() {
  delete skybox;
  skybox = nullptr;
  for (int k = 0; k < layerTextureCount; ++k) SafeRelease(layerTextures[k]);
  SafeRelease(detailMap);
  layerScales.clear();
}

std::vector<ImageRequest> Terrain::ImageFiles(const std::string& name) {
  const std::string folder = Folder(name);
  std::vector<ImageRequest> files{{folder + "heightmap.png", kHeightmapImageLimits},
                                  folder + "baseTexture.png",
                                  Skybox::TextureFile(folder + "Skybox\\"),
                                  folder + "detailmap.png"};
  for (int k = 1; k <= 5; ++k) {
    const std::string layerFolder = folder + "Layer" + std::to_string(k) + "\\";
    files.push_back(layerFolder + "splatmap.png");
    files.push_back(layerFolder + "texture.png");
  }
  return files;
}

void Terrain::AddLayer(const std::string& maskPath, const std::string& texturePath, Float2 scale) {
  if (int(layerScales.size()) >= maxLayers) return;
  LoadTexture(&layerTextures[layerTextureCount], nullptr, maskPath);
  LoadTexture(&layerTextures[layerTextureCount + 1], nullptr, texturePath);
  layerTextureCount += 2;
  layerScales.push_back(scale);
}

void Terrain::Update(float dt) {
  if (resources->camera) skybox->SetPosition(resources->camera->WorldPosition());
  skybox->Update(dt);
  Entity::Update(dt);
}

void Terrain::Draw() {
  skybox->Draw();
  if (!visible) return;

  GpuContext* context = resources->context;
  resources->objectConstants.world = world;

  if (material) {
    context->VSSetShader(material->vertexShader);
    context->PSSetShader(material->pixelShader);
    context->PSSetShaderResources(0, 1, &material->diffuseTexture);
    context->PSSetSamplers(0, 1, &material->sampler);
  }

  TerrainConstants& constants = resources->terrainConstants;
  constants.shaderParams[0] = shaderParams[0];
  constants.shaderParams[1] = shaderParams[1];
  for (size_t k = 0; k < layerScales.size(); ++k) constants.layerScales[k] = layerScales[k];

  context->PSSetShaderResources(1, 1, &detailMap);
  if (layerTextureCount > 0)
    context->PSSetShaderResources(2, uint32_t(layerTextureCount), layerTextures);

  context->UpdateSubresource(resources->objectConstantBuffer, 0, nullptr,
                             &resources->objectConstants, 0, 0);
  UploadTerrainConstants();

  if (mesh) mesh->Draw();
}
