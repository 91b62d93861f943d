// The sky entity: its material (the sky shaders and the folder's DDS file),
// the shared "skybox" mesh with the radius left at 0, unlit drawing, and the
// duplicate-name rule for a second sky of the same folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "ScratchFolder.h"
#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "scene/Skybox.h"

namespace fs = std::filesystem;

namespace {

// Runs the sky against a recording GPU and a fake OS. The working directory moves into a scratch
// folder for the length of each test, since the sky's files are found by relative path.
class SkyboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs::current_path();
    folder = MakeScratchFolder("cogmire-sky");
    fs::create_directories(folder / "Sky");
    fs::copy_file(fs::path(COGMIRE_SAMPLES_DIR) / "dds" / "rgba8unorm-cube.dds",
                  folder / "Sky" / "Skybox.dds");
    fs::current_path(folder);

    manager = std::make_unique<ResourceManager>(gpu.Device(), gpu.Context(), &os);
    // Stores the shader straight in the manager's field, where the test later expects the material
    // to have taken it from.
    gpu.Device()->CreateVertexShader("v", 1, "VertexShader_Skybox.cso",
                                     &manager->skyboxVertexShader);
    gpu.Device()->CreatePixelShader("p", 1, "PixelShader_Skybox.cso", &manager->skyboxPixelShader);
    // A sky model of radius 5 shows whether the entity took its radius.
    skyMesh = new Mesh(false, Float3{1, 1, 1}, "Models\\missing.ply");
    // One triangle: vertex 1 at (3, 4, 0) lies 5 from the origin, which gives the radius, and its
    // 3 indices are what the draw test counts.
    skyMesh->vertices.resize(3);
    skyMesh->vertices[1].position = {3, 4, 0};
    skyMesh->AddTriangle(0, 1, 2);
    skyMesh->CreateBuffers();
    manager->AddMesh("skybox", skyMesh);
  }
  // The manager goes first, while the GPU and OS it was given still exist. The working directory
  // is restored before the folder is removed; otherwise the process would be left in a deleted
  // directory and the next SetUp could not read its current path.
  void TearDown() override {
    manager.reset();
    fs::current_path(previous);
    RemoveScratchFolder(folder);
  }

  fs::path previous, folder;
  RecordingGpu gpu;
  FakeOs os;
  std::unique_ptr<ResourceManager> manager;
  Mesh* skyMesh = nullptr;
};

TEST_F(SkyboxTest, UsesTheFolderMaterialAndTheSharedMesh) {
  // Without a shared radius other than 0, the check that the sky's own radius is 0 would prove
  // nothing.
  ASSERT_EQ(skyMesh->radius, 5);
  const Skybox sky("Sky\\");
  // The name is the folder string followed by "Skybox". The check after it has to stop the test,
  // as the lines below dereference the pointer.
  const Material* material = manager->materials["Sky\\Skybox"];
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(sky.material, material);
  EXPECT_EQ(material->vertexShader, manager->skyboxVertexShader);
  EXPECT_EQ(material->pixelShader, manager->skyboxPixelShader);
  EXPECT_EQ(material->sampler, manager->samplerState);
  EXPECT_NE(material->diffuseTexture, nullptr);  // Sky\Skybox.dds
  EXPECT_EQ(material->normalTexture, nullptr);
  EXPECT_EQ(material->lightmapTexture, nullptr);

  EXPECT_EQ(sky.mesh, skyMesh);
  EXPECT_EQ(sky.radius, 0);
  EXPECT_FALSE(sky.lit);
  EXPECT_FALSE(sky.hasNormalMap);
  EXPECT_FALSE(sky.hasLightMap);
  EXPECT_EQ(sky.WorldPosition(), Float3{});
}

TEST_F(SkyboxTest, DrawsUnlitWithItsTextureAtSlotZero) {
  Skybox sky("Sky\\");
  // Forgets the calls made by SetUp and the constructor, so that the searches below see only what
  // Draw did.
  gpu.Clear();
  sky.Draw();
  const auto views = gpu.Find("PSSetShaderResources");
  ASSERT_FALSE(views.empty());
  EXPECT_EQ(views[0]->slot, 0u);
  EXPECT_EQ(views[0]->objects[0], sky.material->diffuseTexture);
  EXPECT_EQ(manager->frameConstants.lit, 0);
  EXPECT_EQ(gpu.Find("DrawIndexed").back()->values[0], 3);
}

// The threadsafe style starts the test program again for the child, which runs SetUp too and makes
// its own scratch folder. The child ends in exit() and skips TearDown, so that folder is removed
// by DeathTestChildFolders.
TEST_F(SkyboxTest, SecondSkyOfTheSameFolderIsADuplicateDeathTest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Registers the name that the second sky then collides with.
  const Skybox first("Sky\\");
  // The pattern is a regular expression, hence the escaped dot and brackets. It includes the
  // source line of the failing check, so moving that check in ResourceManager means updating the
  // number here.
  EXPECT_EXIT(
      Skybox("Sky\\"), ::testing::ExitedWithCode(1),
      "!materials\\.count\\(name\\) Duplicate name in the Map already!, ResourceManager, line 177");
}

}  // namespace
