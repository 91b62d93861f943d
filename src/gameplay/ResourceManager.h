// The one process-wide holder of shared things: mesh and material registries
// by exact name, shaders, constant buffers and blocks, the four render states,
// the device and context, the current player, terrain and camera, the lights
// and particle emitters, and the random engine of world layout.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Gpu.h"
#include "scene/DrawCulling.h"
#include "scene/Light.h"

class Mesh;
class Player;
class GameEvents;
class Terrain;
class Camera;
class ParticleEmitter;
class SpriteBatch;
class ContactShadows;
class Os;

// Shaders and sampler belong to the manager; the three views to the material.
struct Material {
  Material(GpuVertexShader* vertexShader, GpuPixelShader* pixelShader, GpuSamplerState* sampler,
           const std::string& diffusePath, const std::string& normalPath,
           const std::string& lightmapPath);
  ~Material();
  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  // Binds both shaders, the three views at slots 0 to 2 and the sampler at 0.
  void Bind(GpuContext& context) const;

  GpuPixelShader* pixelShader = nullptr;
  GpuVertexShader* vertexShader = nullptr;
  GpuShaderResourceView* diffuseTexture = nullptr;
  GpuShaderResourceView* normalTexture = nullptr;
  GpuShaderResourceView* lightmapTexture = nullptr;
  GpuSamplerState* sampler = nullptr;
};

class TextureDecodeAhead;
class GridBuildAhead;
class ResourceManager {
 public:
  // os answers the terrain's folder queries; it is not owned.
  ResourceManager(GpuDevice* device, GpuContext* context, Os* os);
  ~ResourceManager();
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;

  void AddMesh(const std::string& name, const std::string& filename);
  void AddMesh(const std::string& name, Mesh* mesh);
  void AddMaterial(GpuSamplerState* sampler, GpuVertexShader* vertexShader,
                   GpuPixelShader* pixelShader, const std::string& name,
                   const std::string& diffusePath, const std::string& normalPath,
                   const std::string& lightmapPath);
  void LoadMaterials();
  // The image files of the material table, in table order.
  static std::vector<std::string> TableTextureFiles();
  void LoadMeshes();
  void LoadContent();
  // Drops the manager's reference to every view in loadedViews: the next load
  // of a path decodes its file again.
  void ReleaseLoadedViews();
  // Uploads objectConstants and frameConstants whole to their buffers.
  void UploadDrawBlocks() const;

  std::unordered_map<std::string, Mesh*> meshes;
  std::unordered_map<std::string, Material*> materials;
  Player* player = nullptr;
  Terrain* terrain = nullptr;
  Camera* defaultCamera = nullptr;
  Camera* camera = nullptr;
  GpuVertexShader* vertexShader = nullptr;
  GpuVertexShader* skyboxVertexShader = nullptr;
  SpriteBatch* spriteBatch = nullptr;
  ContactShadows* contactShadows = nullptr;  // owned, like the sprite batch
  GpuPixelShader* pixelShader = nullptr;
  GpuPixelShader* terrainPixelShader = nullptr;
  GpuPixelShader* skyboxPixelShader = nullptr;
  GpuBuffer* objectConstantBuffer = nullptr;
  GpuBuffer* frameConstantBuffer = nullptr;
  GpuBuffer* terrainConstantBuffer = nullptr;
  ObjectConstants objectConstants{};
  FrameConstants frameConstants{};
  TerrainConstants terrainConstants{};
  GpuSamplerState* samplerState = nullptr;
  GpuBlendState* blendState = nullptr;
  GpuDepthStencilState* depthStencilState = nullptr;
  GpuRasterizerState* rasterizerState = nullptr;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  std::mt19937 randomEngine;
  // Start-up images being decoded ahead of their loads; null otherwise.
  std::unique_ptr<TextureDecodeAhead> decodeAhead;
  // The terrain's grid being built ahead of its load; null otherwise.
  std::unique_ptr<GridBuildAhead> gridAhead;
  // Every view LoadTexture made for a path alone, one reference each.
  std::unordered_map<std::string, GpuShaderResourceView*> loadedViews;
  std::vector<ParticleEmitter*> emitters;  // owned
  std::vector<Light*> lights;              // owned
  Os* os = nullptr;
  GameEvents* events = nullptr;  // not owned; hears what happens in play
  // Off until the view culling stands in front of the device.
  DrawCulling drawCulling;
};

// Set right after construction; cleared by the destructor.
extern ResourceManager* resources;

// One uniform float in [0, 1) from one 32-bit engine output (output / 2^32).
float RandomUnit(std::mt19937& engine);
