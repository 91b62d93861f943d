// The terrain: loads its folder (heightmap grid or mesh file, base texture,
// detail map, up to five splat layers, the sky), packs what the ground shader
// can read in fewer fetches, keeps the sky on the camera and draws sky first,
// then the ground with the terrain constants. The ground
// query lives with the grid it reads, in HeightmapGrid.cpp.
#include "scene/Terrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "assets/GridBuildAhead.h"
#include "assets/TextureLoader.h"
#include "gameplay/ResourceManager.h"
#include "platform/Os.h"
#include "scene/Camera.h"
#include "scene/FrameRenderer.h"
#include "scene/Skybox.h"

namespace {

std::string Folder(const std::string& name) { return "Terrains\\" + name + "\\"; }
std::string HeightmapFile(const std::string& folder) { return folder + "heightmap.png"; }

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

// How many detail tiles fall on one layer tile (the scales' whole ratio) and
// how many times a layer texel grows to the detail map's texel size, along
// one axis; false unless both are whole and the growth odd.
bool Tiling(float detailScale, float layerScale, uint32_t detailSize, uint32_t layerSize,
            uint32_t* tiles, uint32_t* growth) {
  if (!(layerScale > 0) || !(detailScale >= layerScale) || detailSize == 0 || layerSize == 0)
    return false;
  const float ratio = std::round(detailScale / layerScale);
  if (ratio * layerScale != detailScale || ratio > 64) return false;
  *tiles = uint32_t(ratio);
  const uint32_t size = *tiles * detailSize;
  if (size % layerSize != 0) return false;
  *growth = size / layerSize;
  return *growth % 2 == 1;
}

// One axis of the growth: for each target texel, the source texels i0 and
// i0 + 1 (wrapped) it lies between and the weight of i0 + 1, in q-ths.
struct Brackets {
  std::vector<uint32_t> i0, i1, w1;
};

Brackets BracketsOf(uint32_t targetSize, uint32_t q, uint32_t size) {
  Brackets b;
  for (uint32_t j = 0; j < targetSize; ++j) {
    const int64_t a = int64_t(j) - int64_t(q - 1) / 2;  // q * source position
    const int64_t floor = a >= 0 ? a / q : -((-a + q - 1) / q);
    const uint32_t i0 = uint32_t((floor % size + size) % size);
    b.i0.push_back(i0);
    b.i1.push_back((i0 + 1) % size);
    b.w1.push_back(uint32_t(a - floor * q));
  }
  return b;
}

}  // namespace

bool DetailInLayer(const DecodedImage& layer, const DecodedImage& detail, Float2 layerScale,
                   const float detailScale[2], DecodedImage* out) {
  uint32_t tilesX = 0, tilesY = 0, growX = 0, growY = 0;
  if (layer.rgba.empty() || detail.rgba.empty() ||
      !Tiling(detailScale[0], layerScale.x, detail.width, layer.width, &tilesX, &growX) ||
      !Tiling(detailScale[1], layerScale.y, detail.height, layer.height, &tilesY, &growY))
    return false;
  const uint32_t width = tilesX * detail.width, height = tilesY * detail.height;
  if (uint64_t(width) * height > kMostDetailedTexels) return false;
  out->width = width;
  out->height = height;
  out->rgba.assign(size_t(width) * height * 4, 0);
  // NOTE: with an odd growth every source texel centre is a target texel
  // centre, so bilinear filtering of the grown texture follows the source's
  // filtered surface exactly, but for rounding to 8 bits.
  const Brackets across = BracketsOf(width, growX, layer.width);
  const Brackets down = BracketsOf(height, growY, layer.height);
  // The weights part into one along each axis: a source row grown across
  // (times growX), then each target row from two of those, kept while the
  // target rows go down.
  std::vector<uint32_t> grown[2];
  uint32_t grownRow[2] = {UINT32_MAX, UINT32_MAX};
  // Row r grown, in a slot that does not hold row `keep`.
  const auto grownAcross = [&](uint32_t r, uint32_t keep) -> const uint32_t* {
    int slot = grownRow[0] == r ? 0 : grownRow[1] == r ? 1 : grownRow[0] == keep ? 1 : 0;
    if (grownRow[slot] != r) {
      grown[slot].resize(size_t(width) * 4);
      const uint8_t* source = &layer.rgba[size_t(r) * layer.width * 4];
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* t0 = source + across.i0[x] * 4;
        const uint8_t* t1 = source + across.i1[x] * 4;
        const uint32_t w1 = across.w1[x], w0 = growX - w1;
        for (int c = 0; c < 4; ++c) grown[slot][x * 4 + c] = w0 * t0[c] + w1 * t1[c];
      }
      grownRow[slot] = r;
    }
    return grown[slot].data();
  };
  const uint32_t divisor = growX * growY;
  // NOTE: with an odd divisor the quotient stays 1 / (2 divisor) away from
  // every half; below 1024 that is far beyond a float product's error, so
  // the float path rounds exactly (and vectorises).
  const bool byFloat = divisor < 1024;
  const float inverse = 1.0f / float(divisor);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* row0 = grownAcross(down.i0[y], down.i1[y]);
    const uint32_t* row1 = grownAcross(down.i1[y], down.i0[y]);
    const uint32_t w1 = down.w1[y], w0 = growY - w1;
    uint8_t* target = &out->rgba[size_t(y) * width * 4];
    if (byFloat)
      for (uint32_t i = 0; i < width * 4; ++i)
        target[i] = uint8_t(float(w0 * row0[i] + w1 * row1[i]) * inverse + 0.5f);
    else
      for (uint32_t i = 0; i < width * 4; ++i)
        target[i] = uint8_t((w0 * row0[i] + w1 * row1[i] + divisor / 2) / divisor);
    const uint8_t* detailRow = &detail.rgba[size_t(y % detail.height) * detail.width * 4];
    for (uint32_t x = 0, d = 0; x < width; ++x, d = d + 1 == detail.width ? 0 : d + 1)
      target[x * 4 + 3] = detailRow[d * 4];
  }
  return true;
}

Terrain::Terrain(Float3 scale, bool fromHeightmap, const std::string& name, float param1,
                 float param2)
    : Entity(Float3{0, 0, 0}, Float3{0, 0, 0}, scale, nullptr, nullptr) {
  maxLayers = 5;
  layerScales.clear();

  const std::string folder = Folder(name);
  const std::string meshName = name + "TerrainMesh";
  const std::string materialName = name + "TerrainMat";
  if (fromHeightmap) {
    heightmapMesh = new Mesh(true, scale, HeightmapFile(folder));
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

  LoadTextureAndPixels(&detailMap, folder + "detailmap.png", &detailPixels);

  // Layer folders may have gaps; only the first maxLayers numbers are looked for.
  for (int k = 1; k <= maxLayers; ++k) {
    const std::string layerFolder = folder + "Layer" + std::to_string(k) + "\\";
    if (resources->os && resources->os->FolderExists(layerFolder))
      AddLayer(layerFolder + "splatmap.png", layerFolder + "texture.png", Float2{100, 100});
  }

  shaderParams[0] = param1;
  shaderParams[1] = param2;
  PackMasks();
  PutDetailInFirstLayer();
  maskPixels.clear();
  detailPixels = DecodedImage{};
  firstLayerPixels = DecodedImage{};
}

Terrain::~Terrain() {
  delete skybox;
  skybox = nullptr;
  for (int k = 0; k < layerTextureCount; ++k) SafeRelease(layerTextures[k]);
  SafeRelease(detailMap);
  ReleasePackedMasks();
  layerScales.clear();
}

std::unique_ptr<GridBuildAhead> Terrain::BuildGridAhead(const std::string& name, Float3 scale) {
  return std::make_unique<GridBuildAhead>(HeightmapFile(Folder(name)), scale);
}

std::vector<ImageRequest> Terrain::ImageFiles(const std::string& name) {
  const std::string folder = Folder(name);
  std::vector<ImageRequest> files{{HeightmapFile(folder), kHeightmapImageLimits},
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
  ReleasePackedMasks();
  maskPixels.emplace_back();
  LoadTextureAndPixels(&layerTextures[layerTextureCount], maskPath, &maskPixels.back());
  if (layerScales.empty())
    LoadTextureAndPixels(&layerTextures[layerTextureCount + 1], texturePath, &firstLayerPixels);
  else
    LoadTexture(&layerTextures[layerTextureCount + 1], nullptr, texturePath);
  layerTextureCount += 2;
  layerScales.push_back(scale);
}

void Terrain::PackMasks() {
  const size_t layers = layerScales.size();
  if (layers == 0 || layers > 4 || maskPixels.size() != layers) return;
  const DecodedImage& first = maskPixels[0];
  for (const DecodedImage& mask : maskPixels)
    if (mask.rgba.empty() || mask.width != first.width || mask.height != first.height) return;
  DecodedImage packed{first.width, first.height, std::vector<uint8_t>(first.rgba.size(), 0)};
  // NOTE: the shader reads each mask's red channel; one level, as every loaded texture has.
  for (size_t k = 0; k < layers; ++k)
    for (size_t p = 0; p < packed.rgba.size(); p += 4) packed.rgba[p + k] = maskPixels[k].rgba[p];
  CreateTextureFromDecodedImage(resources->device, packed, nullptr, &packedMasks);
  if (packedMasks)
    packedPixelShader =
        CreatePixelShaderVariant(resources->device, resources->vertexShader, kShaderFiles[3],
                                 "#define PACKED_LAYERS " + std::to_string(layers) + "\n");
  if (!packedPixelShader) ReleasePackedMasks();
}

void Terrain::PutDetailInFirstLayer() {
  if (!packedPixelShader || layerScales.empty()) return;
  DecodedImage detailed;
  if (!DetailInLayer(firstLayerPixels, detailPixels, layerScales[0], shaderParams, &detailed))
    return;
  CreateTextureFromDecodedImage(resources->device, detailed, nullptr, &detailedFirstLayer);
  detailedFor = {shaderParams[0], shaderParams[1], layerScales[0].x, layerScales[0].y};
  if (detailedFirstLayer)
    detailedPixelShader =
        CreatePixelShaderVariant(resources->device, resources->vertexShader, kShaderFiles[3],
                                 "#define PACKED_LAYERS " + std::to_string(layerScales.size()) +
                                     "\n#define DETAIL_IN_FIRST_LAYER 1\n");
  if (!detailedPixelShader) SafeRelease(detailedFirstLayer);
}

void Terrain::ReleasePackedMasks() {
  SafeRelease(packedMasks);
  SafeRelease(packedPixelShader);
  SafeRelease(detailedFirstLayer);
  SafeRelease(detailedPixelShader);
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

  const bool packed = material && drawPacked && packedPixelShader;
  // The detailed texture holds the tiling of the scales it was built for.
  const bool detailed = packed && drawDetailInFirstLayer && detailedPixelShader &&
                        detailedFor[0] == shaderParams[0] && detailedFor[1] == shaderParams[1] &&
                        detailedFor[2] == layerScales[0].x && detailedFor[3] == layerScales[0].y;
  if (material) {
    context->VSSetShader(material->vertexShader);
    context->PSSetShader(detailed ? detailedPixelShader
                         : packed ? packedPixelShader
                                  : material->pixelShader);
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
  if (packed) context->PSSetShaderResources(kPackedMaskSlot, 1, &packedMasks);
  if (detailed) context->PSSetShaderResources(kDetailedFirstLayerSlot, 1, &detailedFirstLayer);

  context->UpdateSubresource(resources->objectConstantBuffer, 0, nullptr,
                             &resources->objectConstants, 0, 0);
  UploadTerrainConstants();

  if (mesh) mesh->Draw();
}
