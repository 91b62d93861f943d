// The terrain folder on the recording device: registry entries, layer folders
// (gaps, the five-layer limit), the draw's bindings and constant uploads, the
// sky on the camera, and teardown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "PngFiles.h"
#include "assets/Mesh.h"
#include "assets/ResourceManager.h"
#include "assets/Terrain.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "scene/Camera.h"
#include "scene/Skybox.h"

namespace fs = std::filesystem;

namespace {

// Each texture gets its own width, so a bound view shows which file it is.
void WritePng(const fs::path& path, uint32_t width) {
  ASSERT_TRUE(WriteRgbaPng(path, width, 2, std::vector<uint8_t>(size_t(width) * 2 * 4, 0)));
}

uint32_t WidthOf(const void* view) {
  const auto* v = static_cast<const GpuShaderResourceView*>(view);
  return v && v->GetTexture() ? v->GetTexture()->Desc().width : 0;
}

// Remembers every folder the terrain asks about.
class QueryLoggingOs : public FakeOs {
 public:
  bool FolderExists(const std::string& path) override {
    asked.push_back(path);
    return FakeOs::FolderExists(path);
  }
  std::vector<std::string> asked;
};

class TerrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    folder = fs::temp_directory_path() / ("cogmire-terrain-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);

    manager = std::make_unique<ResourceManager>(gpu.Device(), gpu.Context(), &os);
    GpuDevice* device = gpu.Device();
    device->CreateVertexShader("v", 1, "VertexShader.cso", &manager->vertexShader);
    device->CreateVertexShader("v", 1, "VertexShader_Skybox.cso", &manager->skyboxVertexShader);
    device->CreatePixelShader("p", 1, "PixelShader.cso", &manager->pixelShader);
    device->CreatePixelShader("p", 1, "PixelShader_Terrain.cso", &manager->terrainPixelShader);
    device->CreatePixelShader("p", 1, "PixelShader_Skybox.cso", &manager->skyboxPixelShader);
    BufferDesc constants;
    constants.bindFlags = BindFlag::ConstantBuffer;
    constants.byteWidth = 192;
    device->CreateBuffer(constants, nullptr, &manager->objectConstantBuffer);
    constants.byteWidth = 480;
    device->CreateBuffer(constants, nullptr, &manager->frameConstantBuffer);
    device->CreateBuffer(constants, nullptr, &manager->terrainConstantBuffer);
    manager->AddMesh("skybox", "Models\\missing.ply");  // empty, but drawn

    // A flat 4 x 4 grid and the folder's textures: base 1, detail 2 wide.
    ASSERT_TRUE(WriteRgbaPng("Terrains/T/heightmap.png", 4, 4, std::vector<uint8_t>(4 * 4 * 4, 0)));
    WritePng("Terrains/T/baseTexture.png", 1);
    WritePng("Terrains/T/detailmap.png", 2);
  }

  void TearDown() override {
    manager.reset();
    fs::current_path(previous);
    fs::remove_all(folder);
  }

  // Layer k's mask is 10k wide and its texture 10k + 1.
  void AddLayerFolder(int k) {
    const std::string name = "Layer" + std::to_string(k);
    os.folders.insert("Terrains\\T\\" + name + "\\");
    WritePng(fs::path("Terrains/T") / name / "splatmap.png", 10 * k);
    WritePng(fs::path("Terrains/T") / name / "texture.png", 10 * k + 1);
  }

  Terrain* Build(bool fromHeightmap = true) {
    manager->terrain = new Terrain({2, 0.5f, 2}, fromHeightmap, "T", 300, 250);
    return manager->terrain;
  }

  // The views of every PSSetShaderResources call from index `from` on, by slot.
  std::map<uint32_t, uint32_t> BoundWidths(size_t from) const {
    std::map<uint32_t, uint32_t> widths;
    for (size_t c = from; c < gpu.calls.size(); ++c) {
      const GpuCall& call = gpu.calls[c];
      if (call.name != "PSSetShaderResources") continue;
      for (size_t k = 0; k < call.objects.size(); ++k)
        widths[call.slot + uint32_t(k)] = WidthOf(call.objects[k]);
    }
    return widths;
  }

  // The index of the terrain's own vertex-shader bind (after the sky's draw).
  size_t TerrainDrawStart() const {
    size_t start = 0;
    for (size_t c = 0; c < gpu.calls.size(); ++c)
      if (gpu.calls[c].name == "PSSetShader" &&
          gpu.calls[c].objects[0] == manager->terrainPixelShader)
        start = c - 1;
    return start;
  }

  fs::path previous, folder;
  RecordingGpu gpu;
  QueryLoggingOs os;
  std::unique_ptr<ResourceManager> manager;
};

TEST_F(TerrainTest, RegistersItsMeshAndMaterial) {
  const Terrain* terrain = Build();
  ASSERT_NE(terrain->heightmapMesh, nullptr);
  EXPECT_EQ(manager->meshes["TTerrainMesh"], terrain->heightmapMesh);
  EXPECT_EQ(terrain->mesh, terrain->heightmapMesh);
  EXPECT_EQ(terrain->heightmapMesh->vertices.size(), 16u);

  const Material* material = manager->materials["TTerrainMat"];
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(terrain->material, material);
  EXPECT_EQ(material->vertexShader, manager->vertexShader);
  EXPECT_EQ(material->pixelShader, manager->terrainPixelShader);
  EXPECT_EQ(material->sampler, manager->samplerState);
  EXPECT_EQ(WidthOf(material->diffuseTexture), 1u);
  EXPECT_EQ(material->normalTexture, nullptr);
  EXPECT_EQ(material->lightmapTexture, nullptr);
  EXPECT_EQ(WidthOf(terrain->detailMap), 2u);
  EXPECT_EQ(terrain->shaderParams[0], 300);
  EXPECT_EQ(terrain->shaderParams[1], 250);
  ASSERT_NE(terrain->skybox, nullptr);
  EXPECT_EQ(manager->materials.count("Terrains\\T\\Skybox\\Skybox"), 1u);
}

TEST_F(TerrainTest, MeshModeHasNoGridAndNoGround) {
  const Terrain* terrain = Build(false);
  EXPECT_EQ(terrain->heightmapMesh, nullptr);
  EXPECT_NE(manager->meshes["TTerrainMesh"], nullptr);  // the (missing) mesh.ply, empty
  EXPECT_EQ(terrain->QuerySurface(0, 0, 0).position, Float3{});
  EXPECT_EQ(terrain->QuerySurface(0, 0, 0).normal, Float3{});
}

// Layer folders 1 and 3 present: their views land at slots 2-3 and 4-5.
// Folders 1 to 5 are asked about in order; a sixth never is.
TEST_F(TerrainTest, LayerFoldersWithAGapBindFromSlotTwo) {
  AddLayerFolder(1);
  AddLayerFolder(3);
  AddLayerFolder(6);
  Terrain* terrain = Build();

  const std::vector<std::string> asked(os.asked.begin(), os.asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"Terrains\\T\\Layer1\\", "Terrains\\T\\Layer2\\",
                                             "Terrains\\T\\Layer3\\", "Terrains\\T\\Layer4\\",
                                             "Terrains\\T\\Layer5\\"}));
  EXPECT_EQ(terrain->layerTextureCount, 4);
  ASSERT_EQ(terrain->layerScales.size(), 2u);

  gpu.Clear();
  terrain->Draw();
  const std::map<uint32_t, uint32_t> expected{{0, 1}, {1, 2}, {2, 10}, {3, 11}, {4, 30}, {5, 31}};
  EXPECT_EQ(BoundWidths(TerrainDrawStart()), expected);
}

TEST_F(TerrainTest, AtMostFiveLayersLoad) {
  for (int k = 1; k <= 5; ++k) AddLayerFolder(k);
  Terrain* terrain = Build();
  EXPECT_EQ(terrain->layerTextureCount, 10);
  terrain->AddLayer("Terrains\\T\\Layer1\\splatmap.png", "Terrains\\T\\Layer1\\texture.png",
                    {1, 1});
  EXPECT_EQ(terrain->layerTextureCount, 10);
  EXPECT_EQ(terrain->layerScales.size(), 5u);
  EXPECT_EQ(WidthOf(terrain->layerTextures[8]), 50u);
  EXPECT_EQ(WidthOf(terrain->layerTextures[9]), 51u);
}

TEST_F(TerrainTest, LayerFolderWithoutFilesStillCounts) {
  os.folders.insert("Terrains\\T\\Layer2\\");
  const Terrain* terrain = Build();
  EXPECT_EQ(terrain->layerTextureCount, 2);
  EXPECT_EQ(terrain->layerTextures[0], nullptr);
  EXPECT_EQ(terrain->layerTextures[1], nullptr);
}

// Sky first; then the terrain material, constants and layer views; the two
// uploads in order; the grid drawn.
TEST_F(TerrainTest, DrawBindsAndUploadsInOrder) {
  AddLayerFolder(2);
  Terrain* terrain = Build();
  terrain->SetPosition(5, 6, 7);
  terrain->Update(0);
  gpu.Clear();
  terrain->Draw();

  const auto pixelShaders = gpu.Find("PSSetShader");
  ASSERT_EQ(pixelShaders.size(), 2u);
  EXPECT_EQ(pixelShaders[0]->objects[0],
            manager->materials["Terrains\\T\\Skybox\\Skybox"]->pixelShader);
  EXPECT_EQ(pixelShaders[1]->objects[0], manager->terrainPixelShader);

  const size_t start = TerrainDrawStart();
  std::vector<std::string> names;
  for (size_t c = start; c < gpu.calls.size(); ++c) names.push_back(gpu.calls[c].name);
  const std::vector<std::string> expected{
      "VSSetShader",          "PSSetShader",          "PSSetShaderResources", "PSSetSamplers",
      "PSSetShaderResources", "PSSetShaderResources", "UpdateSubresource",    "UpdateSubresource",
      "IASetVertexBuffers",   "IASetIndexBuffer",     "DrawIndexed"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(gpu.calls[start].objects[0], manager->vertexShader);
  EXPECT_EQ(gpu.calls[start + 3].objects[0], manager->samplerState);

  const GpuCall& objectUpload = gpu.calls[start + 6];
  ASSERT_EQ(objectUpload.objects[0], manager->objectConstantBuffer);
  ASSERT_EQ(objectUpload.bytes.size(), sizeof(ObjectConstants));
  EXPECT_EQ(std::memcmp(objectUpload.bytes.data(), &terrain->world, sizeof(Float4x4)), 0);

  const GpuCall& terrainUpload = gpu.calls[start + 7];
  ASSERT_EQ(terrainUpload.objects[0], manager->terrainConstantBuffer);
  ASSERT_EQ(terrainUpload.bytes.size(), 480u);
  float floats[120];
  std::memcpy(floats, terrainUpload.bytes.data(), 480);
  EXPECT_EQ(floats[0], 300);
  EXPECT_EQ(floats[1], 250);
  EXPECT_EQ(floats[2], 100);
  EXPECT_EQ(floats[3], 100);
  for (int k = 4; k < 120; ++k) EXPECT_EQ(floats[k], 0) << k;

  EXPECT_EQ(gpu.calls.back().values[0], int64_t(terrain->heightmapMesh->indices.size()));
}

TEST_F(TerrainTest, WithoutLayersOnlyTheParamsAreWrittenAndNoLayerViewsBound) {
  Terrain* terrain = Build();
  gpu.Clear();
  terrain->Draw();
  const std::map<uint32_t, uint32_t> expected{{0, 1}, {1, 2}};
  EXPECT_EQ(BoundWidths(TerrainDrawStart()), expected);
  const TerrainConstants& constants = manager->terrainConstants;
  EXPECT_EQ(constants.shaderParams[0], 300);
  EXPECT_EQ(constants.shaderParams[1], 250);
  for (const Float2& scale : constants.layerScales) EXPECT_EQ(scale.x + scale.y, 0);
}

TEST_F(TerrainTest, HiddenTerrainStillDrawsTheSky) {
  Terrain* terrain = Build();
  terrain->visible = false;
  gpu.Clear();
  terrain->Draw();
  EXPECT_EQ(gpu.Count("DrawIndexed"), 1u);
  EXPECT_EQ(gpu.Find("PSSetShader")[0]->objects[0], manager->skyboxPixelShader);
  EXPECT_EQ(gpu.Find("UpdateSubresource").size(), 2u);  // the sky's object and frame blocks
}

TEST_F(TerrainTest, UpdatePutsTheSkyOnTheCamera) {
  manager->camera = new Camera();
  manager->camera->SetPosition(12, -3, 40);
  manager->camera->Update(0);
  Terrain* terrain = Build();
  terrain->Update(0.016f);
  EXPECT_EQ(terrain->skybox->WorldPosition(), manager->camera->WorldPosition());
  EXPECT_EQ(terrain->skybox->WorldPosition(), (Float3{12, -3, 40}));
  manager->terrain = nullptr;
  delete terrain;
  delete manager->camera;
  manager->camera = nullptr;
}

// The test holds one more reference to each view, so after teardown its own
// and the manager's (in its list of loaded views) are the only ones left;
// registry entries stay with the manager.
TEST_F(TerrainTest, TeardownReleasesItsViewsAndKeepsTheRegistries) {
  AddLayerFolder(1);
  Terrain* terrain = Build();
  std::vector<GpuObject*> held{terrain->detailMap, terrain->layerTextures[0],
                               terrain->layerTextures[1]};
  for (GpuObject* object : held) {
    ASSERT_NE(object, nullptr);
    object->AddRef();
  }
  manager->terrain = nullptr;
  delete terrain;
  for (GpuObject* object : held) {
    EXPECT_EQ(object->RefCount(), 2u);
    object->Release();
  }
  EXPECT_NE(manager->meshes["TTerrainMesh"], nullptr);
  EXPECT_NE(manager->materials["TTerrainMat"], nullptr);
}

}  // namespace
