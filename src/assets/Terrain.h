// The ground: an entity whose mesh is the heightmap grid (or a PLY file),
// drawn with the terrain pixel shader over a base texture, a detail map and
// up to five splat layers, owning the sky of its folder. QuerySurface answers
// the ground height and normal under a world position.
#pragma once

#include <string>
#include <vector>

#include "assets/Mesh.h"
#include "assets/TextureLoader.h"
#include "platform/Gpu.h"
#include "scene/Entity.h"

class Skybox;

class Terrain : public Entity {
 public:
  Terrain(Float3 scale, bool fromHeightmap, const std::string& name, float param1, float param2);
  // The image files a heightmap terrain of that name may load, in load order
  // (missing ones included), each under its load's limits: for decoding them
  // ahead.
  static std::vector<ImageRequest> ImageFiles(const std::string& name);
  ~Terrain() override;

  void Update(float dt) override;
  void Draw() override;
  // position (x, ground height, z) and the ground normal; all zero off the grid.
  Vertex QuerySurface(float x, float y, float z) const;
  // QuerySurface's height alone (the same float), for callers that need no normal.
  float SurfaceHeight(float x, float y, float z) const;
  // Requests the grid corners QuerySurface reads at (x, z) into the cache.
  void PrefetchSurface(float x, float z) const;
  void AddLayer(const std::string& maskPath, const std::string& texturePath, Float2 scale);

  int maxLayers = 5;
  float shaderParams[2] = {0, 0};
  Skybox* skybox = nullptr;       // owned
  Mesh* heightmapMesh = nullptr;  // registry-owned
  int layerTextureCount = 0;
  GpuShaderResourceView* detailMap = nullptr;
  std::vector<Float2> layerScales;
  GpuShaderResourceView* layerTextures[10] = {};
};
