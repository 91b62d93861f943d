// The ground: an entity whose mesh is the heightmap grid (or a PLY file),
// drawn with the terrain pixel shader over a base texture, a detail map and
// up to five splat layers, owning the sky of its folder. QuerySurface answers
// the ground height and normal under a world position.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "assets/Mesh.h"
#include "assets/TextureLoader.h"
#include "platform/Gpu.h"
#include "platform/ImageFiles.h"
#include "scene/Entity.h"

class GridBuildAhead;
class Skybox;

// The first layer's texture grown to the detail map's texel size, the detail
// map tiled into its alpha, when their scales and sizes allow it exactly
// (see Terrain::detailedFirstLayer); false otherwise, or beyond the texel limit.
constexpr uint64_t kMostDetailedTexels = 1u << 22;
bool DetailInLayer(const DecodedImage& layer, const DecodedImage& detail, Float2 layerScale,
                   const float detailScale[2], DecodedImage* out);

class Terrain : public Entity {
 public:
  Terrain(Float3 scale, bool fromHeightmap, const std::string& name, float param1, float param2);
  // The image files a heightmap terrain of that name may load, in load order
  // (missing ones included), each under its load's limits: for decoding them
  // ahead.
  static std::vector<ImageRequest> ImageFiles(const std::string& name);
  // The grid of a heightmap terrain of that name and scale, started on a
  // worker thread for its load to take.
  static std::unique_ptr<GridBuildAhead> BuildGridAhead(const std::string& name, Float3 scale);
  ~Terrain() override;

  void Update(float dt) override;
  void Draw() override;
  // position (x, ground height, z) and the ground normal; all zero off the grid.
  Vertex QuerySurface(float x, float y, float z) const;
  // QuerySurface's height alone (the same float), for callers that need no normal.
  float SurfaceHeight(float x, float y, float z) const;
  // A layer added after construction draws through the per-slot masks.
  void AddLayer(const std::string& maskPath, const std::string& texturePath, Float2 scale);

  // Where the draw binds the packed masks, besides every view of the slot table.
  static constexpr uint32_t kPackedMaskSlot = 12;
  static constexpr uint32_t kDetailedFirstLayerSlot = 13;

  int maxLayers = 5;
  float shaderParams[2] = {0, 0};
  Skybox* skybox = nullptr;       // owned
  Mesh* heightmapMesh = nullptr;  // registry-owned
  int layerTextureCount = 0;
  GpuShaderResourceView* detailMap = nullptr;
  std::vector<Float2> layerScales;
  GpuShaderResourceView* layerTextures[10] = {};

  // One to four layers whose masks all decoded at one size: their red
  // channels as the channels of one texture, and the terrain shader built to
  // read them there (one fetch instead of one per layer). Null otherwise.
  GpuShaderResourceView* packedMasks = nullptr;  // owned
  GpuPixelShader* packedPixelShader = nullptr;   // owned
  // With packed masks, when the detail map tiles a whole number of times per
  // tile of the first layer and that layer's texture, resampled to the detail
  // map's texel size, grows an odd whole number of times: that texture with
  // the detail map in its alpha, and the shader reading both from it.
  GpuShaderResourceView* detailedFirstLayer = nullptr;  // owned
  GpuPixelShader* detailedPixelShader = nullptr;        // owned
  // Off: the per-slot masks and the material's shader; the detail map alone
  // off: the packed masks with the detail map at its own slot (for comparisons).
  bool drawPacked = true;
  bool drawDetailInFirstLayer = true;

 private:
  void PackMasks();
  void PutDetailInFirstLayer();
  void ReleasePackedMasks();

  // Decoded pixels kept during construction for the packed textures.
  std::vector<DecodedImage> maskPixels;  // one per layer
  DecodedImage detailPixels, firstLayerPixels;
  std::array<float, 4> detailedFor{};  // shaderParams and the first layer's scale
};
