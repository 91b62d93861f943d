// The resource manager against the recording device: the four render states
// and their immediate binds, the registries' name rules, materials, the asset
// table, teardown, the seeding and the canonical random draw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "PngFiles.h"
#include "ScratchFolder.h"
#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Terrain.h"

namespace fs = std::filesystem;

namespace {

// A grey PNG of the given size; its size identifies it once loaded.
void WritePng(const fs::path& path, uint32_t width, uint32_t height) {
  // ASSERT_TRUE returns only from this helper, so after a failed write the calling test is marked
  // failed but still runs on. The pixel vector holds four bytes per pixel, e.g. 16 for a 2 x 2
  // image.
  ASSERT_TRUE(
      WriteRgbaPng(path, width, height, std::vector<uint8_t>(size_t(width) * height * 4, 128)));
}

// A null view or a view without a texture gives 0. Tests write images at least 1 pixel wide, so 0
// can only mean an empty slot.
uint32_t WidthOf(const GpuShaderResourceView* view) {
  return view && view->GetTexture() ? view->GetTexture()->Desc().width : 0;
}

// Runs the test inside a fresh folder, since content paths are relative.
class WorkingFolder {
 public:
  // Members are initialised in declaration order, so previous holds the old directory before the
  // body switches to the new folder.
  explicit WorkingFolder(const std::string& name)
      : previous(fs::current_path()), folder("cogmire-" + name) {
    fs::current_path(folder.Path());
  }
  // A destructor's body runs before its members are destroyed, so the process has already left the
  // folder when the ScratchFolder member goes.
  ~WorkingFolder() { fs::current_path(previous); }

 private:
  fs::path previous;
  const ScratchFolder folder;
};

// Every test gets a fresh manager on its own recording device. Members are destroyed in reverse
// order, so the manager goes before the fake OS and the device it was built on; keep it declared
// last.
class ResourceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order in which a call's arguments are evaluated is unspecified. Asking for the device in
    // its own statement makes Device() run before Context().
    gpu.Device();
    manager = std::make_unique<ResourceManager>(gpu.Device(), gpu.Context(), &os);
  }

  RecordingGpu gpu;
  FakeOs os;
  std::unique_ptr<ResourceManager> manager;
};

// Comparing the complete list of recorded calls pins the order and also rules out extra ones: each
// state except the sampler is bound right after its creation.
TEST_F(ResourceManagerTest, ConstructionCreatesStatesAndBindsThreeAtOnce) {
  std::vector<std::string> names;
  for (const GpuCall& call : gpu.calls) names.push_back(call.name);
  const std::vector<std::string> expected{"CreateBlendState",
                                          "OMSetBlendState",
                                          "CreateSamplerState",
                                          "CreateDepthStencilState",
                                          "OMSetDepthStencilState",
                                          "CreateRasterizerState",
                                          "RSSetState"};
  EXPECT_EQ(names, expected);

  const GpuCall& blendBind = *gpu.Find("OMSetBlendState")[0];
  EXPECT_EQ(blendBind.objects[0], manager->blendState);
  // The comparison is made in 64 bits, so the full sample mask must be recorded as 4294967295 and
  // not as -1.
  EXPECT_EQ(blendBind.values[0], 0xFFFFFFFFll);
  const GpuCall& depthBind = *gpu.Find("OMSetDepthStencilState")[0];
  EXPECT_EQ(depthBind.objects[0], manager->depthStencilState);
  EXPECT_EQ(depthBind.values[0], 0);
  EXPECT_EQ(gpu.Find("RSSetState")[0]->objects[0], manager->rasterizerState);
  EXPECT_EQ(resources, manager.get());
}

// Colour becomes source x alpha + target x (1 - alpha): a source of 1.0 at alpha 0.25 over a
// target of 0.2 gives 0.25 + 0.15 = 0.4. Both alpha factors are Zero, so the alpha written is 0. A
// write mask of 15 sets all four channel bits.
TEST_F(ResourceManagerTest, BlendStateIsAlphaBlendOnTargetZeroOnly) {
  const BlendDesc& d = manager->blendState->Desc();
  EXPECT_FALSE(d.alphaToCoverageEnable);
  EXPECT_FALSE(d.independentBlendEnable);
  const RenderTargetBlendDesc& t = d.renderTarget[0];
  EXPECT_TRUE(t.blendEnable);
  EXPECT_EQ(t.srcBlend, Blend::SrcAlpha);
  EXPECT_EQ(t.destBlend, Blend::InvSrcAlpha);
  EXPECT_EQ(t.blendOp, BlendOp::Add);
  EXPECT_EQ(t.srcBlendAlpha, Blend::Zero);
  EXPECT_EQ(t.destBlendAlpha, Blend::Zero);
  EXPECT_EQ(t.blendOpAlpha, BlendOp::Add);
  EXPECT_EQ(t.renderTargetWriteMask, 15);
  for (int i = 1; i < 8; ++i) {
    const RenderTargetBlendDesc& other = d.renderTarget[i];
    EXPECT_FALSE(other.blendEnable) << i;
    // A bit set in any of the seven fields survives the OR, so one comparison with 0 covers them
    // all. The message carries the target's index.
    EXPECT_EQ(uint32_t(other.srcBlend) | uint32_t(other.destBlend) | uint32_t(other.blendOp) |
                  uint32_t(other.srcBlendAlpha) | uint32_t(other.destBlendAlpha) |
                  uint32_t(other.blendOpAlpha) | other.renderTargetWriteMask,
              0u)
        << i;
  }
}

TEST_F(ResourceManagerTest, SamplerIsLinearWrapWithEverythingElseZero) {
  const SamplerDesc& d = manager->samplerState->Desc();
  EXPECT_EQ(d.filter, Filter::MinMagMipLinear);
  EXPECT_EQ(d.addressU, AddressMode::Wrap);
  EXPECT_EQ(d.addressV, AddressMode::Wrap);
  EXPECT_EQ(d.addressW, AddressMode::Wrap);
  EXPECT_EQ(d.mipLODBias, 0);
  EXPECT_EQ(d.maxAnisotropy, 0u);
  EXPECT_EQ(d.comparisonFunc, ComparisonFunc::None);
  for (float channel : d.borderColor) EXPECT_EQ(channel, 0);
  EXPECT_EQ(d.minLOD, 0);
  EXPECT_EQ(d.maxLOD, 0);
  // Unlike the other three states, the sampler is only created during construction and not bound.
  EXPECT_EQ(gpu.Count("PSSetSamplers"), 0u);
}

TEST_F(ResourceManagerTest, DepthStencilAndRasterizerDescriptions) {
  const DepthStencilDesc& ds = manager->depthStencilState->Desc();
  EXPECT_TRUE(ds.depthEnable);
  EXPECT_EQ(ds.depthWriteMask, DepthWriteMask::All);
  // LessEqual lets a surface drawn at exactly the depth already stored pass the test, where Less
  // would reject it.
  EXPECT_EQ(ds.depthFunc, ComparisonFunc::LessEqual);
  EXPECT_FALSE(ds.stencilEnable);
  EXPECT_EQ(ds.stencilReadMask, 0xFF);
  EXPECT_EQ(ds.stencilWriteMask, 0xFF);
  // The stencil operations are pinned for both faces even though the stencil test is off, since
  // they are part of the description handed to the device.
  for (const DepthStencilOpDesc& face : {ds.frontFace, ds.backFace}) {
    EXPECT_EQ(face.stencilFailOp, StencilOp::Keep);
    EXPECT_EQ(face.stencilDepthFailOp, StencilOp::Keep);
    EXPECT_EQ(face.stencilPassOp, StencilOp::Replace);
    EXPECT_EQ(face.stencilFunc, ComparisonFunc::Always);
  }

  const RasterizerDesc& rs = manager->rasterizerState->Desc();
  EXPECT_EQ(rs.fillMode, FillMode::Solid);
  EXPECT_EQ(rs.cullMode, CullMode::Back);
  // With this false, clockwise triangles are the front ones, so Back culling drops the
  // counter-clockwise ones.
  EXPECT_FALSE(rs.frontCounterClockwise);
  EXPECT_EQ(rs.depthBias, 0);
  EXPECT_EQ(rs.depthBiasClamp, 0);
  EXPECT_EQ(rs.slopeScaledDepthBias, 0);
  EXPECT_FALSE(rs.depthClipEnable);
  EXPECT_FALSE(rs.scissorEnable);
  EXPECT_FALSE(rs.multisampleEnable);
  EXPECT_TRUE(rs.antialiasedLineEnable);
}

TEST_F(ResourceManagerTest, NamesAreExactAndCaseSensitive) {
  manager->AddMesh("cube", "Models\\missing.ply");
  manager->AddMaterial(nullptr, nullptr, nullptr, "rockMat", "", "", "");
  EXPECT_NE(manager->meshes["cube"], nullptr);
  // Looking up an unknown name with [] inserts a null entry under it, so "Cube" counts as taken
  // from here on. That is why the add below uses a third spelling.
  EXPECT_EQ(manager->meshes["Cube"], nullptr);
  EXPECT_NE(manager->materials["rockMat"], nullptr);
  EXPECT_EQ(manager->materials["rockmat"], nullptr);
  // A differently cased name is a new key, not a duplicate.
  manager->AddMesh("CUBE", "Models\\missing.ply");
  EXPECT_NE(manager->meshes["CUBE"], manager->meshes["cube"]);
}

// Each add stops the program on a name already present, including one a
// lookup of an unknown name left behind.
TEST_F(ResourceManagerTest, DuplicateNamesStopWithTheAssertionDeathTest) {
  // In this style the child process starts the test program anew and runs this test up to the
  // death statement, so everything before that must be repeatable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* label;
    std::function<void()> add;
    std::string message;
  };
  // The expected text is a regular expression, hence the escaped dots and brackets in the cases.
  // It ends in the line number of the assertion, so shifting those lines in the resource manager
  // means updating 162, 167 and 177 here.
  const std::string duplicate = " Duplicate name in the Map already!, ResourceManager, line ";
  const std::vector<Case> cases{
      {"mesh by file", [&] { manager->AddMesh("taken", "Models\\missing.ply"); },
       "Assertion failed: !meshes\\.count\\(name\\)" + duplicate + "167"},
      {"built mesh",
       [&] {
         manager->AddMesh("taken", new Mesh(false, Float3{1, 1, 1}, "Models\\missing.ply"));
       },
       "Assertion failed: !meshes\\.count\\(name\\)" + duplicate + "162"},
      {"material", [&] { manager->AddMaterial(nullptr, nullptr, nullptr, "taken", "", "", ""); },
       "Assertion failed: !materials\\.count\\(name\\)" + duplicate + "177"},
  };

  EXPECT_EQ(manager->meshes["taken"], nullptr);
  EXPECT_EQ(manager->materials["taken"], nullptr);
  // count looks at keys and not at values, so an entry holding a null pointer is enough to make
  // the name a duplicate.
  EXPECT_EQ(manager->meshes.count("taken"), 1u);  // the lookup left an entry
  // Each add runs in a child process, which must exit normally with status 1; a signal such as
  // that of abort would not match. The maps in this process stay as they are from case to case.
  for (const Case& c : cases)
    EXPECT_EXIT(c.add(), ::testing::ExitedWithCode(1), c.message) << c.label;

  // A name added for real is a duplicate too.
  manager->AddMesh("real", "Models\\missing.ply");
  EXPECT_EXIT(manager->AddMesh("real", "Models\\missing.ply"), ::testing::ExitedWithCode(1),
              "line 167");
}

// The three images are 1, 2 and 3 pixels wide, so a width tells which file reached which slot. The
// files are written with forward slashes and loaded through backslash paths, so this also covers
// the conversion of separators.
TEST_F(ResourceManagerTest, MaterialTakesManagerShadersForNullAndLoadsEachSlot) {
  WorkingFolder scratch("material");
  WritePng("Textures/d.png", 1, 1);
  WritePng("Textures/n.png", 2, 2);
  WritePng("Textures/l.png", 3, 3);
  GpuVertexShader* vs = nullptr;
  GpuPixelShader* ps = nullptr;
  gpu.Device()->CreateVertexShader("v", 1, "vs", &manager->vertexShader);
  gpu.Device()->CreatePixelShader("p", 1, "ps", &manager->pixelShader);
  gpu.Device()->CreateVertexShader("v2", 2, "vs2", &vs);
  gpu.Device()->CreatePixelShader("p2", 2, "ps2", &ps);
  // Only the pointer's value matters: it differs from the manager's sampler, so finding it in the
  // material shows that the argument was kept and not replaced.
  auto* otherSampler = reinterpret_cast<GpuSamplerState*>(manager->blendState);  // any pointer

  // Dropping the earlier calls leaves only the texture creations of the next material in the
  // record. The manager's shaders have to be set by now, as null arguments are replaced by them.
  gpu.Clear();
  const Material byDefault(nullptr, nullptr, manager->samplerState, "Textures\\d.png",
                           "Textures\\n.png", "Textures\\l.png");
  std::vector<int64_t> loadOrder;
  for (const GpuCall* call : gpu.Find("CreateTexture2D")) loadOrder.push_back(call->values[0]);
  EXPECT_EQ(loadOrder, (std::vector<int64_t>{1, 2, 3}));  // diffuse, normal, lightmap
  EXPECT_EQ(byDefault.vertexShader, manager->vertexShader);
  EXPECT_EQ(byDefault.pixelShader, manager->pixelShader);
  EXPECT_EQ(byDefault.sampler, manager->samplerState);
  EXPECT_EQ(WidthOf(byDefault.diffuseTexture), 1u);
  EXPECT_EQ(WidthOf(byDefault.normalTexture), 2u);
  EXPECT_EQ(WidthOf(byDefault.lightmapTexture), 3u);

  // With its own shaders given, the material must not fall back to the manager's, and an empty
  // path leaves its slot null.
  const Material own(vs, ps, otherSampler, "", "", "");
  EXPECT_EQ(own.vertexShader, vs);
  EXPECT_EQ(own.pixelShader, ps);
  EXPECT_EQ(own.sampler, otherSampler);
  EXPECT_EQ(own.diffuseTexture, nullptr);
  EXPECT_EQ(own.normalTexture, nullptr);
  EXPECT_EQ(own.lightmapTexture, nullptr);
  vs->Release();
  ps->Release();
}

// Every texture of the material table is written with its own width, so each
// slot shows which file it was loaded from.
TEST_F(ResourceManagerTest, LoadContentRegistersTheAssetTable) {
  WorkingFolder scratch("table");
  // One expected material; an empty string marks a slot that must stay null.
  struct Row {
    const char* name;
    const char* diffuse;
    const char* normal;
    const char* lightmap;
  };
  const Row table[] = {
      {"clawAndSawMat", "clawAndSaw.png", "", ""},
      {"cogmireMat", "cogmire.png", "", ""},
      {"wheelMat", "wheel.png", "", ""},
      {"rockMat", "rock.png", "rockNormal.png", ""},
      {"redRockMat", "redrock.jpg", "rockNormal.png", ""},
      {"smokeMat", "smoke.png", "", ""},
      {"beelineEnemyMat", "beelineEnemy.png", "", ""},
      {"spinEnemyMat", "spinEnemy.png", "", ""},
      {"snakeHeadMat", "snakeHead.png", "", "snakeHeadLightmap.png"},
      {"snakeBodyMat", "snakeBody.png", "", "snakeBodyLightmap.png"},
      {"snakeTailMat", "snakeTail.png", "", "snakeTailLightmap.png"},
      {"fuelPelletMat", "fuel.png", "", "fuelLightmap.png"},
  };
  std::map<std::string, uint32_t> widths;
  // Numbers each distinct file from 1 in table order: clawAndSaw.png is 1, rock.png 4 and
  // rockNormal.png 5. The second row that names rockNormal.png finds it present and keeps 5.
  // Starting at 1 leaves 0 free for an empty slot.
  for (const Row& row : table)
    for (const char* file : {row.diffuse, row.normal, row.lightmap})
      if (*file && !widths.count(file)) widths[file] = uint32_t(widths.size() + 1);
  // redrock.jpg is decoded by content, so a PNG under that name loads too.
  for (const auto& [file, width] : widths) WritePng(fs::path("Textures") / file, width, 1);

  manager->LoadContent();

  ASSERT_NE(manager->camera, nullptr);
  // Both pointers name the same camera, so the single delete at the end of the test is enough.
  EXPECT_EQ(manager->camera, manager->defaultCamera);
  EXPECT_EQ(manager->camera->target, nullptr);
  EXPECT_NE(manager->spriteBatch, nullptr);

  EXPECT_EQ(manager->materials.size(), 12u);
  for (const Row& row : table) {
    SCOPED_TRACE(row.name);
    // The name is checked with count first, because [] would insert a missing one as null and the
    // next line would dereference it.
    ASSERT_EQ(manager->materials.count(row.name), 1u);
    const Material& m = *manager->materials[row.name];
    EXPECT_EQ(WidthOf(m.diffuseTexture), widths[row.diffuse]);
    EXPECT_EQ(WidthOf(m.normalTexture), *row.normal ? widths[row.normal] : 0u);
    EXPECT_EQ(WidthOf(m.lightmapTexture), *row.lightmap ? widths[row.lightmap] : 0u);
    EXPECT_EQ(m.sampler, manager->samplerState);
  }

  const char* meshNames[] = {"claw",       "saw",          "snakeHead", "snakeBody", "snakeTail",
                             "fuelPellet", "beelineEnemy", "spinEnemy", "cogmire",   "wheel",
                             "plane",      "cube",         "skybox"};
  // The size has to be checked before the loop, whose [] lookups would add any missing name and
  // change it. The scratch folder has no Models folder, so a mesh is registered even when its file
  // cannot be read.
  EXPECT_EQ(manager->meshes.size(), 13u);
  for (const char* name : meshNames) EXPECT_NE(manager->meshes[name], nullptr) << name;

  delete manager->camera;  // the camera outlives the manager by design
}

// With the generated content present, every mesh of the table reads its file.
TEST_F(ResourceManagerTest, MeshTableFilesExistInGeneratedContent) {
  const fs::path game = COGMIRE_GAME_DIR;
  if (!fs::exists(game / "Models" / "cube.ply")) GTEST_SKIP() << "generated content absent";
  const fs::path previous = fs::current_path();
  // The mesh paths are relative to the game folder, so the working directory is switched just for
  // the load and put back before the checks. Non-null pointers would prove little here; vertices
  // show that a file was really read.
  fs::current_path(game);
  manager->LoadMeshes();
  fs::current_path(previous);
  for (const auto& [name, mesh] : manager->meshes) EXPECT_FALSE(mesh->vertices.empty()) << name;
}

// Each released object is held once more by the test, so after teardown the
// test's own reference is the only one left.
TEST_F(ResourceManagerTest, TeardownReleasesEverythingItOwns) {
  WorkingFolder scratch("teardown");
  WritePng("Textures/a.png", 2, 2);
  GpuDevice* device = gpu.Device();
  device->CreateVertexShader("v", 1, "vs", &manager->vertexShader);
  device->CreateVertexShader("v", 1, "svs", &manager->skyboxVertexShader);
  device->CreatePixelShader("p", 1, "ps", &manager->pixelShader);
  device->CreatePixelShader("p", 1, "tps", &manager->terrainPixelShader);
  device->CreatePixelShader("p", 1, "sps", &manager->skyboxPixelShader);
  BufferDesc constants;
  constants.byteWidth = 192;
  constants.bindFlags = BindFlag::ConstantBuffer;
  device->CreateBuffer(constants, nullptr, &manager->objectConstantBuffer);
  constants.byteWidth = 480;
  device->CreateBuffer(constants, nullptr, &manager->frameConstantBuffer);
  device->CreateBuffer(constants, nullptr, &manager->terrainConstantBuffer);

  // The sampler comes first in AddMaterial, while the Material constructor takes it third, after
  // the two shaders.
  manager->AddMaterial(manager->samplerState, nullptr, nullptr, "m", "Textures\\a.png",
                       "Textures\\a.png", "Textures\\a.png");
  // Vertices and a triangle are added by hand before CreateBuffers, so that both buffers exist for
  // the reference check below. Once added, the mesh is left to the manager and the test does not
  // delete it.
  auto* mesh = new Mesh(false, Float3{1, 1, 1}, "Models\\missing.ply");
  mesh->vertices.resize(3);
  mesh->AddTriangle(0, 1, 2);
  mesh->CreateBuffers();
  manager->AddMesh("tri", mesh);
  manager->meshes["never added"];  // a null entry must not trip the teardown
  WritePng("Terrains/T/detailmap.png", 4, 4);
  // The detail map must be on disk before the terrain is built, since the list below needs a
  // non-null one.
  manager->terrain = new Terrain(Float3{1, 1, 1}, false, "T", 0, 0);
  manager->lights.push_back(new Light({}, {}, {1, 1, 1}, nullptr, nullptr));

  const Material& m = *manager->materials["m"];
  EXPECT_EQ(m.normalTexture, m.diffuseTexture);
  EXPECT_EQ(m.lightmapTexture, m.diffuseTexture);
  std::vector<GpuObject*> held{manager->vertexShader,
                               manager->skyboxVertexShader,
                               manager->pixelShader,
                               manager->terrainPixelShader,
                               manager->skyboxPixelShader,
                               manager->objectConstantBuffer,
                               manager->frameConstantBuffer,
                               manager->terrainConstantBuffer,
                               manager->samplerState,
                               manager->blendState,
                               manager->depthStencilState,
                               manager->rasterizerState,
                               m.diffuseTexture,  // one view of a.png in all three slots
                               mesh->vertexBuffer,
                               mesh->indexBuffer,
                               manager->terrain->detailMap};
  // The extra reference keeps each object alive through teardown, so its count can still be read
  // afterwards. A null entry ends the test here, before the manager is destroyed.
  for (GpuObject* object : held) {
    ASSERT_NE(object, nullptr);
    object->AddRef();
  }

  // From here on use only the held objects; the material and mesh reached through the manager must
  // not be touched again.
  manager.reset();
  EXPECT_EQ(resources, nullptr);
  for (size_t i = 0; i < held.size(); ++i) {
    // A count above 1 means teardown missed a reference. The Release that follows drops the test's
    // own, which is the last.
    EXPECT_EQ(held[i]->RefCount(), 1u) << "object " << i;
    held[i]->Release();
  }
}

// The seed is read somewhere between the two clock readings, so it is known only when both agree.
// If they read 1000 and 1001, either could be the seed and the attempt is repeated, up to three
// times.
TEST_F(ResourceManagerTest, RandomEngineIsSeededWithTheCurrentSecond) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    ResourceManager fresh(gpu.Device(), gpu.Context(), &os);
    const auto after = static_cast<uint32_t>(std::time(nullptr));
    if (before != after) continue;  // the second turned over; try again
    std::mt19937 expected(before);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fresh.randomEngine(), expected());
    return;
  }
  FAIL() << "clock kept turning over";
}

// With 32 bits asked for, generate_canonical takes one 32-bit output and divides it by 2^32, so
// 0x80000000 gives 0.5. Both engines share a seed and must agree on every draw.
TEST(RandomUnit, MatchesTheCanonicalSingleDrawAndStaysBelowOne) {
  std::mt19937 ours(12345), standard(12345);
  for (int i = 0; i < 100000; ++i) {
    const float expected = std::generate_canonical<float, 32>(standard);
    ASSERT_EQ(RandomUnit(ours), expected) << "draw " << i;
  }
  // Engine equality compares the whole state, so a surplus draw on either side would show even if
  // the values had matched.
  EXPECT_EQ(ours, standard);  // one engine output per draw, like the standard draw

  // Outputs within 128 of 2^32 round to 2^32 as floats; they must not give 1.
  std::mt19937 probe(7), engine(7);
  // Two engines with one seed: probe reads an output ahead while engine still stands before it, so
  // when probe meets a suitable output, RandomUnit draws that very one. About one output in 33
  // million qualifies, so the loop runs long.
  for (;;) {
    const uint32_t output = probe();
    // Floats just below 2^32 lie 256 apart, the last being 4294967040. 0xFFFFFF80 is 2^32 - 128,
    // exactly halfway, and the tie rounds up to 2^32; one less would round down.
    if (output >= 0xFFFFFF80u) {
      const float value = RandomUnit(engine);
      EXPECT_LT(value, 1.0f);
      // The lower bound makes sure the value is held just under 1 and does not wrap round to 0.
      EXPECT_GT(value, 0.99999f);
      break;
    }
    // Skips the output probe has just rejected, which keeps the two engines in step.
    engine.discard(1);
  }
}

}  // namespace
