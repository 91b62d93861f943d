// The resource manager: builds the four render states at construction, keeps
// the mesh and material registries, registers the fixed asset table, and tears
// everything down in one fixed order. Materials live here too: they copy the
// manager's shaders and own the three views they load.
#include "gameplay/ResourceManager.h"

#include <ctime>

#include "assets/GridBuildAhead.h"
#include "assets/Mesh.h"
#include "assets/TextureLoader.h"
#include "gameplay/Player.h"
#include "platform/Fatal.h"
#include "platform/SpriteBatch.h"
#include "scene/Camera.h"
#include "scene/ContactShadows.h"
#include "scene/ParticleEmitter.h"
#include "scene/Terrain.h"

// Owns the shared GPU states, meshes, materials, lights and emitters, and publishes itself through
// this pointer, which materials and game objects read directly. Construction makes and binds the
// render states; LoadContent then fills the registries and makes the camera and drawing helpers.
// Materials copy shader and sampler pointers when they are created, so the manager's shaders have
// to be in place before LoadContent. Teardown runs the other way: game objects go while the
// pointer and lists still work, then the registries, and last the shaders and states they
// borrowed.
ResourceManager* resources = nullptr;

float RandomUnit(std::mt19937& engine) {
  // The single-precision canonical draw: one output scaled by 2^-32. Rounding
  // to float can reach 1.0 for outputs near 2^32; those map to the largest
  // float below 1, so the result stays in [0, 1).
  constexpr float kBelowOne = 0x1.fffffep-1f;
  // An output of 2^31 gives 0.5. Floats just below 2^32 lie 256 apart, so the top 128 outputs
  // round up to 2^32 and would give exactly 1. One engine step is used per call, which keeps a
  // seeded sequence in step with the number of draws.
  const float value = static_cast<float>(engine() - std::mt19937::min()) * 0x1p-32f;
  return value >= 1.0f ? kBelowOne : value;
}

// ---------------------------------------------------------------------------
// Material

Material::Material(GpuVertexShader* vertexShader, GpuPixelShader* pixelShader,
                   GpuSamplerState* sampler, const std::string& diffusePath,
                   const std::string& normalPath, const std::string& lightmapPath)
    : pixelShader(pixelShader ? pixelShader : resources->pixelShader),
      vertexShader(vertexShader ? vertexShader : resources->vertexShader),
      sampler(sampler) {
  // The views are null until loaded, by their member initialisers, so a load that writes nothing
  // leaves its slot null.
  LoadTexture(&diffuseTexture, nullptr, diffusePath);
  LoadTexture(&normalTexture, nullptr, normalPath);
  LoadTexture(&lightmapTexture, nullptr, lightmapPath);
}

// Shaders and sampler are left alone because they are borrowed and other materials share them. The
// manager's teardown releases these same views before deleting the material, which relies on
// SafeRelease leaving a released pointer null.
Material::~Material() {
  SafeRelease(diffuseTexture);
  SafeRelease(normalTexture);
  SafeRelease(lightmapTexture);
}

void Material::Bind(GpuContext& context) const {
  context.VSSetShader(vertexShader);
  context.PSSetShader(pixelShader);
  // The three slots are written even when a view is null, so a map from the material bound before
  // does not carry over into this one's draws.
  context.PSSetShaderResources(0, 1, &diffuseTexture);
  context.PSSetShaderResources(1, 1, &normalTexture);
  context.PSSetShaderResources(2, 1, &lightmapTexture);
  context.PSSetSamplers(0, 1, &sampler);
}

// ---------------------------------------------------------------------------
// Construction: the render states

namespace {

// Usual transparency: colour = source * alpha + target * (1 - alpha). A source of 0.8 at alpha
// 0.25 over 0.4 gives 0.2 + 0.3 = 0.5. The result depends on what is already in the target, so
// see-through things must be drawn after what lies behind them.
BlendDesc AlphaBlendDesc() {
  BlendDesc desc;
  desc.alphaToCoverageEnable = false;
  desc.independentBlendEnable = false;
  RenderTargetBlendDesc& first = desc.renderTarget[0];
  first.blendEnable = true;
  first.srcBlend = Blend::SrcAlpha;
  first.destBlend = Blend::InvSrcAlpha;
  first.blendOp = BlendOp::Add;
  // With both alpha factors zero, a blended draw writes 0 to the target's alpha channel, whatever
  // the source alpha was.
  first.srcBlendAlpha = Blend::Zero;
  first.destBlendAlpha = Blend::Zero;
  first.blendOpAlpha = BlendOp::Add;
  first.renderTargetWriteMask = 15;
  // Targets 1 to 7 stay all zero, as the zero-filled description has them.
  for (int i = 1; i < 8; ++i) {
    RenderTargetBlendDesc& target = desc.renderTarget[i];
    target.srcBlend = target.destBlend = target.srcBlendAlpha = target.destBlendAlpha = Blend(0);
    target.blendOp = target.blendOpAlpha = BlendOp(0);
  }
  return desc;
}

SamplerDesc LinearWrapSamplerDesc() {
  SamplerDesc desc;
  desc.filter = Filter::MinMagMipLinear;
  // Coordinates outside 0 to 1 repeat the image: 1.25 samples the same place as 0.25.
  desc.addressU = desc.addressV = desc.addressW = AddressMode::Wrap;
  desc.mipLODBias = 0;
  desc.maxAnisotropy = 0;
  desc.comparisonFunc = ComparisonFunc::None;
  for (float& channel : desc.borderColor) channel = 0;
  desc.minLOD = 0;
  desc.maxLOD = 0;  // only mip 0 is ever sampled
  return desc;
}

DepthStencilDesc LessEqualDepthDesc() {
  DepthStencilDesc desc;
  desc.depthEnable = true;
  desc.depthWriteMask = DepthWriteMask::All;
  // A fragment at exactly the stored depth passes, so a later draw of the same surface can cover
  // an earlier one; Less would reject it.
  desc.depthFunc = ComparisonFunc::LessEqual;
  desc.stencilEnable = false;
  desc.stencilReadMask = 0xFF;
  desc.stencilWriteMask = 0xFF;
  // These operations take effect only if stencilEnable is turned on.
  const DepthStencilOpDesc faceOps{StencilOp::Keep, StencilOp::Keep, StencilOp::Replace,
                                   ComparisonFunc::Always};
  desc.frontFace = faceOps;
  desc.backFace = faceOps;
  return desc;
}

RasterizerDesc SolidBackCullDesc() {
  RasterizerDesc desc;
  desc.fillMode = FillMode::Solid;
  desc.cullMode = CullMode::Back;
  // Clockwise triangles count as front faces, so a mesh wound the other way is culled from the
  // outside.
  desc.frontCounterClockwise = false;
  desc.depthBias = 0;
  desc.depthBiasClamp = 0;
  desc.slopeScaledDepthBias = 0;
  // Geometry beyond the near or far plane is not cut off by depth; its depth is clamped to the
  // viewport's range instead.
  desc.depthClipEnable = false;
  desc.scissorEnable = false;
  desc.multisampleEnable = false;
  desc.antialiasedLineEnable = true;
  return desc;
}

}  // namespace

ResourceManager::ResourceManager(GpuDevice* device, GpuContext* context, Os* os)
    : device(device), context(context), os(os) {
  // The destructor clears this pointer only while it still names the manager being destroyed, so a
  // newer manager that has taken it over keeps it.
  resources = this;

  // The seed has one-second steps: two managers made within the same second draw the same
  // sequence.
  randomEngine.seed(static_cast<uint32_t>(std::time(nullptr)));

  emitters.clear();
  lights.clear();
  player = nullptr;
  terrain = nullptr;
  camera = nullptr;

  // Creation results are not examined: a failed state stays null.
  device->CreateBlendState(AlphaBlendDesc(), &blendState);
  context->OMSetBlendState(blendState, nullptr, 0xFFFFFFFF);

  // The sampler is the one state not bound here. LoadMaterials hands it to the materials, and
  // Material::Bind sets it.
  device->CreateSamplerState(LinearWrapSamplerDesc(), &samplerState);

  device->CreateDepthStencilState(LessEqualDepthDesc(), &depthStencilState);
  context->OMSetDepthStencilState(depthStencilState, 0);

  device->CreateRasterizerState(SolidBackCullDesc(), &rasterizerState);
  context->RSSetState(rasterizerState);
}

// ---------------------------------------------------------------------------
// Registries

void ResourceManager::AddMesh(const std::string& name, const std::string& filename) {
  // count looks without inserting. A lookup with [] before registration does insert a null entry,
  // and that entry then counts as a duplicate here.
  COGMIRE_ASSERT(!meshes.count(name), "Duplicate name in the Map already!", "ResourceManager", 167);
  meshes[name] = new Mesh(false, Float3{1, 1, 1}, filename);
}

// The registry takes ownership: the destructor deletes the mesh, so the caller must not, and one
// mesh must not be registered under two names.
void ResourceManager::AddMesh(const std::string& name, Mesh* mesh) {
  COGMIRE_ASSERT(!meshes.count(name), "Duplicate name in the Map already!", "ResourceManager", 162);
  meshes[name] = mesh;
}

void ResourceManager::AddMaterial(GpuSamplerState* sampler, GpuVertexShader* vertexShader,
                                  GpuPixelShader* pixelShader, const std::string& name,
                                  const std::string& diffusePath, const std::string& normalPath,
                                  const std::string& lightmapPath) {
  COGMIRE_ASSERT(!materials.count(name), "Duplicate name in the Map already!", "ResourceManager",
                 177);
  // A null shader falls back to the manager's current one inside the Material constructor. The
  // pointer is copied at that moment, so changing the manager's shader later does not reach
  // existing materials.
  materials[name] =
      new Material(vertexShader, pixelShader, sampler, diffusePath, normalPath, lightmapPath);
}

// ---------------------------------------------------------------------------
// The fixed asset table

namespace {

// An empty string stands for a map the material does not have.
struct MaterialEntry {
  const char* name;
  const char* diffuse;
  const char* normal;
  const char* lightmap;
};
// The names are lookup keys elsewhere: the robot asks for wheelMat and smokeMat, the spin enemy
// for clawAndSawMat. Lookups use [], so a renamed entry yields a null material rather than an
// error.
const MaterialEntry kMaterials[] = {
    {"clawAndSawMat", "Textures\\clawAndSaw.png", "", ""},
    {"cogmireMat", "Textures\\cogmire.png", "", ""},
    {"wheelMat", "Textures\\wheel.png", "", ""},
    {"rockMat", "Textures\\rock.png", "Textures\\rockNormal.png", ""},
    {"redRockMat", "Textures\\redrock.jpg", "Textures\\rockNormal.png", ""},
    {"smokeMat", "Textures\\smoke.png", "", ""},
    {"beelineEnemyMat", "Textures\\beelineEnemy.png", "", ""},
    {"spinEnemyMat", "Textures\\spinEnemy.png", "", ""},
    {"snakeHeadMat", "Textures\\snakeHead.png", "", "Textures\\snakeHeadLightmap.png"},
    {"snakeBodyMat", "Textures\\snakeBody.png", "", "Textures\\snakeBodyLightmap.png"},
    {"snakeTailMat", "Textures\\snakeTail.png", "", "Textures\\snakeTailLightmap.png"},
    {"fuelPelletMat", "Textures\\fuel.png", "", "Textures\\fuelLightmap.png"},
};

}  // namespace

// Static, and reads just the constant table, so it can run before a manager exists. Within an
// entry the order is diffuse, normal, lightmap. Duplicates stay: rockNormal.png comes twice, once
// for each rock material.
std::vector<std::string> ResourceManager::TableTextureFiles() {
  std::vector<std::string> files;
  for (const MaterialEntry& entry : kMaterials)
    for (const char* file : {entry.diffuse, entry.normal, entry.lightmap})
      if (file[0] != '\0') files.push_back(file);
  return files;
}

// Call once, after the shaders and sampler are set: a second call meets its own names as
// duplicates.
void ResourceManager::LoadMaterials() {
  for (const MaterialEntry& entry : kMaterials)
    AddMaterial(samplerState, vertexShader, pixelShader, entry.name, entry.diffuse, entry.normal,
                entry.lightmap);
}

void ResourceManager::LoadMeshes() {
  static const char* const kMeshes[][2] = {
      {"claw", "Models\\claw.ply"},
      {"saw", "Models\\saw.ply"},
      {"snakeHead", "Models\\snakeHead.ply"},
      {"snakeBody", "Models\\snakeBody.ply"},
      {"snakeTail", "Models\\snakeTail.ply"},
      {"fuelPellet", "Models\\fuel.ply"},
      {"beelineEnemy", "Models\\beelineEnemy.ply"},
      {"spinEnemy", "Models\\spinEnemy.ply"},
      {"cogmire", "Models\\cogmire.ply"},
      {"wheel", "Models\\wheel.ply"},
      {"plane", "Models\\plane.ply"},
      {"cube", "Models\\cube.ply"},
      {"skybox", "Models\\skybox.ply"},
  };
  // The second string converts to std::string, which selects the overload that loads from a file.
  // The names are keys too: wheel, plane and saw are looked up by the robot and the spin enemy.
  for (const auto& entry : kMeshes) AddMesh(entry[0], entry[1]);
}

namespace {

// The cameras made by LoadContent, never freed: the list keeps them in reach,
// so a leak checker at exit does not count them.
std::vector<Camera*>& ProcessLifetimeCameras() {
  // The vector itself is on the heap and never destroyed, so static destruction at exit does not
  // drop the pointers it holds.
  static auto* cameras = new std::vector<Camera*>();
  return *cameras;
}

}  // namespace

// Has to run before the first robot is made: the Player constructor looks up wheel and smoke
// assets by name and points the current camera at itself.
void ResourceManager::LoadContent() {
  // The camera is never deleted by the manager: it lives until the process ends.
  Camera* created = new Camera();
  ProcessLifetimeCameras().push_back(created);
  created->SetTarget(nullptr);
  defaultCamera = created;
  camera = created;

  LoadMaterials();
  LoadMeshes();

  spriteBatch = new SpriteBatch(context);
  contactShadows = new ContactShadows(device, context);
}

void ResourceManager::ReleaseLoadedViews() {
  for (auto& [path, view] : loadedViews) SafeRelease(view);
  // Emptied along with the release, so that no later lookup by path finds a view whose reference
  // was given up.
  loadedViews.clear();
}

void ResourceManager::UploadDrawBlocks() const {
  // Fill both blocks before calling this: the buffers receive the values as they are now, and
  // later changes to the blocks need another upload. The null box means the whole buffer, and the
  // pitches are 0 because a buffer has no rows.
  context->UpdateSubresource(objectConstantBuffer, 0, nullptr, &objectConstants, 0, 0);
  context->UpdateSubresource(frameConstantBuffer, 0, nullptr, &frameConstants, 0, 0);
}

// ---------------------------------------------------------------------------
// Teardown, in its fixed order

ResourceManager::~ResourceManager() {
  // First, because the Player destructor reaches through the global pointer into the emitter list
  // to remove its exhaust. After the emitter loop below it would find a pointer to a deleted
  // emitter and delete it again.
  delete player;
  player = nullptr;
  delete terrain;  // deletes its sky and releases its own views
  terrain = nullptr;
  delete spriteBatch;
  spriteBatch = nullptr;
  delete contactShadows;
  contactShadows = nullptr;

  // The robot's exhaust has already left the list, so what remains belongs to the manager alone.
  // The lists keep their stale pointers until they are cleared at the end, so nothing in between
  // may walk them.
  for (ParticleEmitter* emitter : emitters) delete emitter;
  for (Light* light : lights) delete light;

  // A lookup of an unknown name leaves a null entry behind; skip those.
  for (auto& [name, mesh] : meshes) {
    if (!mesh) continue;
    // The buffers are let go here, ahead of the delete, while the mesh's pointers can still be
    // read.
    SafeRelease(mesh->vertexBuffer);
    SafeRelease(mesh->indexBuffer);
    mesh->heightmapDesc =
        Texture2DDesc{0, 0, 0, 0, Format::Unknown, {0, 0}, Usage::Default, 0, 0, 0};
    std::vector<Vertex>().swap(mesh->vertices);
    std::vector<uint32_t>().swap(mesh->indices);
    delete mesh;
  }
  for (auto& [name, material] : materials) {
    if (!material) continue;
    SafeRelease(material->diffuseTexture);
    SafeRelease(material->normalTexture);
    SafeRelease(material->lightmapTexture);
    delete material;
  }
  // The table of loaded views holds references of its own, apart from those the materials just
  // gave up, so both have to be released.
  ReleaseLoadedViews();

  SafeRelease(objectConstantBuffer);
  SafeRelease(frameConstantBuffer);
  SafeRelease(terrainConstantBuffer);
  // Shaders and states go after the materials, which held plain copies of these pointers without a
  // reference of their own. The device, the context and os are not released: the manager was
  // handed them and does not own them.
  SafeRelease(pixelShader);
  SafeRelease(terrainPixelShader);
  SafeRelease(skyboxPixelShader);
  SafeRelease(vertexShader);
  SafeRelease(skyboxVertexShader);
  SafeRelease(samplerState);
  SafeRelease(blendState);
  SafeRelease(depthStencilState);
  SafeRelease(rasterizerState);

  emitters.clear();
  lights.clear();
  meshes.clear();
  materials.clear();

  if (resources == this) resources = nullptr;
}
