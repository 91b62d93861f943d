// The terrain folder on the recording device: registry entries, layer folders
// (gaps, the five-layer limit), the draw's bindings and constant uploads, the
// sky on the camera, and teardown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "PngFiles.h"
#include "ScratchFolder.h"
#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "scene/Camera.h"
#include "scene/Skybox.h"
#include "scene/Terrain.h"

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

DecodedImage Image(uint32_t width, uint32_t height, uint8_t seed) {
  DecodedImage image{width, height, {}};
  for (uint32_t i = 0; i < width * height * 4; ++i) image.rgba.push_back(uint8_t(seed + 37 * i));
  return image;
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
    folder = MakeScratchFolder("cogmire-terrain");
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
    RemoveScratchFolder(folder);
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

  // The index of the terrain's own vertex-shader bind (after the sky's draw):
  // the last pixel-shader bind follows it.
  size_t TerrainDrawStart() const {
    size_t start = 0;
    for (size_t c = 1; c < gpu.calls.size(); ++c)
      if (gpu.calls[c].name == "PSSetShader") start = c - 1;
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

// Masks of one size (3 x 2) whose red channel differs from green and blue,
// and the terrain shader file the packed variant is built from.
class PackedMaskTest : public TerrainTest {
 protected:
  static constexpr char kShader[] = "#version 330 core\nvoid main() {}\n";

  void SetUp() override {
    TerrainTest::SetUp();
    std::ofstream("PixelShader_Terrain.cso", std::ios::binary) << kShader;
  }

  // Pixel i of layer k's mask has red 16k + i; green and blue are 200 and 201.
  void AddMaskedLayer(int k, uint32_t width = 3) {
    const fs::path layer = fs::path("Terrains/T") / ("Layer" + std::to_string(k));
    os.folders.insert("Terrains\\T\\Layer" + std::to_string(k) + "\\");
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < width * 2; ++i)
      pixels.insert(pixels.end(), {uint8_t(16 * k + i), 200, 201, 255});
    ASSERT_TRUE(WriteRgbaPng(layer / "splatmap.png", width, 2, pixels));
    WritePng(layer / "texture.png", 10 * k + 1);
  }

  const RecordingTexture* PackedTexture(const Terrain& terrain) const {
    return terrain.packedMasks
               ? static_cast<const RecordingTexture*>(terrain.packedMasks->GetTexture())
               : nullptr;
  }
};

// Layers 1 and 3: their red channels become channels 0 and 1 of one texture;
// the draw binds the whole slot table as before, the packed masks at slot 12
// and the shader variant built for two packed layers.
TEST_F(PackedMaskTest, MasksPackIntoOneTextureBesideTheSlotTable) {
  AddMaskedLayer(1);
  AddMaskedLayer(3);
  Terrain* terrain = Build();

  const RecordingTexture* packed = PackedTexture(*terrain);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(packed->Desc().width, 3u);
  EXPECT_EQ(packed->Desc().height, 2u);
  EXPECT_EQ(packed->Desc().mipLevels, 1u);
  std::vector<uint8_t> expected;
  for (uint8_t i = 0; i < 6; ++i)
    expected.insert(expected.end(), {uint8_t(16 + i), uint8_t(48 + i), 0, 0});
  ASSERT_EQ(packed->subresources.size(), 1u);
  EXPECT_EQ(packed->subresources[0], expected);

  ASSERT_NE(terrain->packedPixelShader, nullptr);
  const GpuCall* created = gpu.Find("CreatePixelShader").back();
  EXPECT_EQ(created->objects[0], terrain->packedPixelShader);
  EXPECT_EQ(std::string(created->bytes.begin(), created->bytes.end()),
            "#version 330 core\n#define PACKED_LAYERS 2\nvoid main() {}\n");

  gpu.Clear();
  terrain->Draw();
  const auto pixelShaders = gpu.Find("PSSetShader");
  ASSERT_EQ(pixelShaders.size(), 2u);
  EXPECT_EQ(pixelShaders[1]->objects[0], terrain->packedPixelShader);
  const std::map<uint32_t, uint32_t> widths{{0, 1}, {1, 2},  {2, 3}, {3, 11},
                                            {4, 3}, {5, 31}, {12, 3}};
  EXPECT_EQ(BoundWidths(TerrainDrawStart()), widths);

  terrain->drawPacked = false;
  gpu.Clear();
  terrain->Draw();
  EXPECT_EQ(gpu.Find("PSSetShader")[1]->objects[0], manager->terrainPixelShader);
  EXPECT_EQ(BoundWidths(TerrainDrawStart()).count(Terrain::kPackedMaskSlot), 0u);
}

// Where the masks do not fit one texture, the draw keeps the per-slot masks.
TEST_F(PackedMaskTest, MasksThatDoNotPackKeepThePerSlotDraw) {
  struct Case {
    const char* what;
    std::vector<uint32_t> maskWidths;  // one per layer folder; 0: a folder without files
    bool shaderFile;
  };
  const Case cases[] = {
      {"masks of two sizes", {3, 4}, true},
      {"five layers", {3, 3, 3, 3, 3}, true},
      {"a missing mask", {3, 0}, true},
      {"no shader file", {3, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    os.folders.clear();
    SetUp();
    if (!c.shaderFile) fs::remove("PixelShader_Terrain.cso");
    for (size_t k = 0; k < c.maskWidths.size(); ++k) {
      if (c.maskWidths[k] > 0)
        AddMaskedLayer(int(k) + 1, c.maskWidths[k]);
      else
        os.folders.insert("Terrains\\T\\Layer" + std::to_string(k + 1) + "\\");
    }
    Terrain* terrain = Build();
    EXPECT_EQ(terrain->layerScales.size(), c.maskWidths.size());
    EXPECT_EQ(terrain->packedMasks, nullptr);
    EXPECT_EQ(terrain->packedPixelShader, nullptr);
    gpu.Clear();
    terrain->Draw();
    EXPECT_EQ(gpu.Find("PSSetShader")[1]->objects[0], manager->terrainPixelShader);
    EXPECT_EQ(BoundWidths(TerrainDrawStart()).count(Terrain::kPackedMaskSlot), 0u);
  }
}

// Detail 2 x 2 at 300, the first layer's texture 2 x 2 at 100: the layer
// grows three times into a 6 x 6 texture at slot 13, read by its own variant.
TEST_F(PackedMaskTest, TheDetailGoesIntoTheFirstLayerWhereItTiles) {
  AddMaskedLayer(1);
  ASSERT_TRUE(WriteRgbaPng("Terrains/T/Layer1/texture.png", 2, 2, Image(2, 2, 3).rgba));
  ASSERT_TRUE(WriteRgbaPng("Terrains/T/detailmap.png", 2, 2, Image(2, 2, 4).rgba));
  manager->terrain = new Terrain({2, 0.5f, 2}, true, "T", 300, 300);
  Terrain* terrain = manager->terrain;

  ASSERT_NE(terrain->detailedFirstLayer, nullptr);
  EXPECT_EQ(terrain->detailedFirstLayer->GetTexture()->Desc().width, 6u);
  EXPECT_EQ(terrain->detailedFirstLayer->GetTexture()->Desc().height, 6u);
  ASSERT_NE(terrain->detailedPixelShader, nullptr);
  const GpuCall* created = gpu.Find("CreatePixelShader").back();
  EXPECT_EQ(created->objects[0], terrain->detailedPixelShader);
  EXPECT_EQ(std::string(created->bytes.begin(), created->bytes.end()),
            "#version 330 core\n#define PACKED_LAYERS 1\n#define DETAIL_IN_FIRST_LAYER 1\n"
            "void main() {}\n");

  gpu.Clear();
  terrain->Draw();
  EXPECT_EQ(gpu.Find("PSSetShader")[1]->objects[0], terrain->detailedPixelShader);
  std::map<uint32_t, uint32_t> widths{{0, 1}, {1, 2}, {2, 3}, {3, 2}, {12, 3}, {13, 6}};
  EXPECT_EQ(BoundWidths(TerrainDrawStart()), widths);

  widths.erase(13);
  // Turned off, or the detail's tiling changed since: the packed masks alone.
  for (const bool changedTiling : {false, true}) {
    terrain->drawDetailInFirstLayer = changedTiling;
    terrain->shaderParams[1] = changedTiling ? 200 : 300;
    gpu.Clear();
    terrain->Draw();
    EXPECT_EQ(gpu.Find("PSSetShader")[1]->objects[0], terrain->packedPixelShader);
    EXPECT_EQ(BoundWidths(TerrainDrawStart()), widths);
  }
}

// A layer added after construction is not in the packed masks: they are dropped.
TEST_F(PackedMaskTest, ALaterLayerDropsThePackedMasks) {
  AddMaskedLayer(1);
  Terrain* terrain = Build();
  ASSERT_NE(terrain->packedPixelShader, nullptr);
  AddMaskedLayer(2);
  terrain->AddLayer("Terrains\\T\\Layer2\\splatmap.png", "Terrains\\T\\Layer2\\texture.png",
                    {100, 100});
  EXPECT_EQ(terrain->packedMasks, nullptr);
  EXPECT_EQ(terrain->packedPixelShader, nullptr);
  EXPECT_EQ(terrain->detailedPixelShader, nullptr);
  gpu.Clear();
  terrain->Draw();
  EXPECT_EQ(gpu.Find("PSSetShader")[1]->objects[0], manager->terrainPixelShader);
}

// The filtered surface of an RGBA image with wrapping, at texel coordinates (u, v).
double Bilinear(const DecodedImage& image, double u, double v, int channel) {
  const auto at = [&](int64_t x, int64_t y) {
    x = (x % image.width + image.width) % image.width;
    y = (y % image.height + image.height) % image.height;
    return double(image.rgba[(size_t(y) * image.width + size_t(x)) * 4 + channel]);
  };
  const double x0 = std::floor(u), y0 = std::floor(v), fx = u - x0, fy = v - y0;
  const auto x = int64_t(x0), y = int64_t(y0);
  return (1 - fx) * (1 - fy) * at(x, y) + fx * (1 - fy) * at(x + 1, y) +
         (1 - fx) * fy * at(x, y + 1) + fx * fy * at(x + 1, y + 1);
}

// Every grown texel is the layer's filtered surface at its centre, rounded,
// and carries the tiled detail map's red in alpha: three detail tiles across
// and one or three down (growth 3 x 1, 3 x 3), and one tile of a detail map 33
// times as fine (growth 33 x 33, beyond the float path).
TEST(DetailInLayerTest, GrownTexelsFollowTheFilteredLayerAndCarryTheDetail) {
  struct Case {
    DecodedImage layer, detail;
    float detailScale[2];
    uint32_t growX, growY;
  };
  const Case cases[] = {
      {Image(2, 3, 5), Image(2, 3, 90), {300, 100}, 3, 1},
      {Image(2, 3, 5), Image(2, 3, 90), {300, 300}, 3, 3},
      {Image(3, 3, 7), Image(99, 99, 60), {100, 100}, 33, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.growX) + " x " + std::to_string(c.growY));
    DecodedImage out;
    ASSERT_TRUE(DetailInLayer(c.layer, c.detail, {100, 100}, c.detailScale, &out));
    ASSERT_EQ(out.width, c.layer.width * c.growX);
    ASSERT_EQ(out.height, c.layer.height * c.growY);
    for (uint32_t y = 0; y < out.height; ++y)
      for (uint32_t x = 0; x < out.width; ++x) {
        const uint8_t* texel = &out.rgba[(size_t(y) * out.width + x) * 4];
        const double u = (x + 0.5) / c.growX - 0.5, v = (y + 0.5) / c.growY - 0.5;
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(texel[k], std::lround(Bilinear(c.layer, u, v, k))) << x << "," << y << "," << k;
        const size_t d = (size_t(y % c.detail.height) * c.detail.width + x % c.detail.width) * 4;
        ASSERT_EQ(texel[3], c.detail.rgba[d]) << x << "," << y;
      }
  }
}

TEST(DetailInLayerTest, OnlyWholeTilesAndOddGrowthAreTaken) {
  struct Case {
    const char* what;
    DecodedImage layer, detail;
    Float2 layerScale;
    float detailScale[2];
  };
  const Case cases[] = {
      {"an even growth", Image(2, 2, 1), Image(2, 2, 2), {100, 100}, {200, 100}},
      {"no whole tiling", Image(2, 2, 1), Image(2, 2, 2), {100, 100}, {250, 100}},
      {"a detail coarser than the layer", Image(2, 2, 1), Image(2, 2, 2), {100, 100}, {50, 100}},
      {"sizes that do not divide", Image(4, 2, 1), Image(2, 2, 2), {100, 100}, {300, 100}},
      {"no layer scale", Image(2, 2, 1), Image(2, 2, 2), {0, 0}, {300, 300}},
      {"no detail pixels", Image(2, 2, 1), DecodedImage{}, {100, 100}, {300, 300}},
      {"beyond the texel limit", Image(1, 1, 1), Image(1365, 1365, 2), {1, 1}, {3, 3}},
  };
  for (const Case& c : cases) {
    DecodedImage out;
    EXPECT_FALSE(DetailInLayer(c.layer, c.detail, c.layerScale, c.detailScale, &out)) << c.what;
  }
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
// is the only one left (the terrain loads its views with their pixels, which
// the manager's list of loaded views does not share); registry entries stay
// with the manager.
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
    EXPECT_EQ(object->RefCount(), 1u);
    object->Release();
  }
  EXPECT_NE(manager->meshes["TTerrainMesh"], nullptr);
  EXPECT_NE(manager->materials["TTerrainMat"], nullptr);
}

}  // namespace
