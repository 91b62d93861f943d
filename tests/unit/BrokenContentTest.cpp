// The game started over the fake OS and the recording device in a copy of the
// built content tree with one content file missing, replaced by garbage or cut
// in half. Missing and unreadable content is not an error: the game starts and
// plays with an empty mesh or a null view in its place. Shaders are the
// exception (start-up fails with a message box naming the file), and a model
// whose faces name vertices that do not exist is a fatal load error.
//
// One copy of the tree serves every row: each row breaks its file and puts it
// back afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "GameTestFixture.h"
#include "app/BitmapFont.h"
#include "assets/Mesh.h"
#include "scene/Skybox.h"
#include "scene/Terrain.h"

namespace fs = std::filesystem;

namespace {

enum class Damage { Missing, Garbage, Truncated };

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::Missing:
      return "Missing";
    case Damage::Garbage:
      return "Garbage";
    case Damage::Truncated:
      return "Truncated";
  }
  return "";
}

// What a content file feeds, as a test of "it came out empty".
struct ContentFile {
  const char* path;  // relative to the game folder
  std::function<bool()> empty;
};

Material* MaterialNamed(const std::string& name) {
  const auto found = resources->materials.find(name);
  return found == resources->materials.end() ? nullptr : found->second;
}

std::function<bool()> DiffuseOf(const char* material) {
  return [=] { return MaterialNamed(material)->diffuseTexture == nullptr; };
}
std::function<bool()> NormalOf(const char* material) {
  return [=] { return MaterialNamed(material)->normalTexture == nullptr; };
}
std::function<bool()> LightmapOf(const char* material) {
  return [=] { return MaterialNamed(material)->lightmapTexture == nullptr; };
}
std::function<bool()> MeshNamed(const char* mesh) {
  return [=] {
    const Mesh* found = resources->meshes.at(mesh);
    return found->vertices.empty() && found->indices.empty() && found->vertexBuffer == nullptr &&
           found->radius == 0.0f;
  };
}
std::function<bool()> LayerView(int index) {
  return [=] { return resources->terrain->layerTextures[index] == nullptr; };
}

// Every file the game reads at start-up, shaders apart.
const std::vector<ContentFile>& ContentFiles() {
  static const std::vector<ContentFile> files = {
      {"Models/claw.ply", MeshNamed("claw")},
      {"Models/saw.ply", MeshNamed("saw")},
      {"Models/snakeHead.ply", MeshNamed("snakeHead")},
      {"Models/snakeBody.ply", MeshNamed("snakeBody")},
      {"Models/snakeTail.ply", MeshNamed("snakeTail")},
      {"Models/fuel.ply", MeshNamed("fuelPellet")},
      {"Models/beelineEnemy.ply", MeshNamed("beelineEnemy")},
      {"Models/spinEnemy.ply", MeshNamed("spinEnemy")},
      {"Models/cogmire.ply", MeshNamed("cogmire")},
      {"Models/wheel.ply", MeshNamed("wheel")},
      {"Models/plane.ply", MeshNamed("plane")},
      {"Models/cube.ply", MeshNamed("cube")},
      {"Models/skybox.ply", MeshNamed("skybox")},
      {"Textures/clawAndSaw.png", DiffuseOf("clawAndSawMat")},
      {"Textures/cogmire.png", DiffuseOf("cogmireMat")},
      {"Textures/wheel.png", DiffuseOf("wheelMat")},
      {"Textures/rock.png", DiffuseOf("rockMat")},
      {"Textures/rockNormal.png", [] { return NormalOf("rockMat")() && NormalOf("redRockMat")(); }},
      {"Textures/redrock.jpg", DiffuseOf("redRockMat")},
      {"Textures/smoke.png", DiffuseOf("smokeMat")},
      {"Textures/beelineEnemy.png", DiffuseOf("beelineEnemyMat")},
      {"Textures/spinEnemy.png", DiffuseOf("spinEnemyMat")},
      {"Textures/snakeHead.png", DiffuseOf("snakeHeadMat")},
      {"Textures/snakeHeadLightmap.png", LightmapOf("snakeHeadMat")},
      {"Textures/snakeBody.png", DiffuseOf("snakeBodyMat")},
      {"Textures/snakeBodyLightmap.png", LightmapOf("snakeBodyMat")},
      {"Textures/snakeTail.png", DiffuseOf("snakeTailMat")},
      {"Textures/snakeTailLightmap.png", LightmapOf("snakeTailMat")},
      {"Textures/fuel.png", DiffuseOf("fuelPelletMat")},
      {"Textures/fuelLightmap.png", LightmapOf("fuelPelletMat")},
      {"Textures/cogmire-menu-bg.png", [] { return menu->background == nullptr; }},
      {"Fonts/consolas.fnt", [] { return menuFont->glyphs.empty(); }},
      {"Fonts/consolas_0.png", [] { return menuFont->pageTexture == nullptr; }},
      {"Terrains/Wasteland/heightmap.png",
       [] {
         const Terrain* terrain = resources->terrain;
         const Vertex ground = terrain->QuerySurface(0, 0, 0);
         return terrain->heightmapMesh->vertices.empty() && ground.position.y == 0.0f &&
                ground.normal.y == 0.0f;
       }},
      {"Terrains/Wasteland/baseTexture.png", DiffuseOf("WastelandTerrainMat")},
      {"Terrains/Wasteland/detailmap.png", [] { return resources->terrain->detailMap == nullptr; }},
      {"Terrains/Wasteland/Layer1/splatmap.png", LayerView(0)},
      {"Terrains/Wasteland/Layer1/texture.png", LayerView(1)},
      {"Terrains/Wasteland/Layer2/splatmap.png", LayerView(2)},
      {"Terrains/Wasteland/Layer2/texture.png", LayerView(3)},
      {"Terrains/Wasteland/Layer3/splatmap.png", LayerView(4)},
      {"Terrains/Wasteland/Layer3/texture.png", LayerView(5)},
      {"Terrains/Wasteland/Skybox/Skybox.dds",
       [] { return resources->terrain->skybox->material->diffuseTexture == nullptr; }},
  };
  return files;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the damage must leave the file's product empty. Half a text file
// still holds its first lines, and half a JPEG may decode as a partial
// picture; half a PNG or DDS is rejected.
bool MustComeOutEmpty(const std::string& path, Damage damage) {
  if (damage != Damage::Truncated) return true;
  return EndsWith(path, ".png") || EndsWith(path, ".dds");
}

// Bytes that no reader accepts: no PLY header end, no font lines, no image
// signature.
std::string GarbageBytes() {
  std::string bytes;
  uint32_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes.push_back(static_cast<char>(state >> 24));
  }
  return bytes;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Breaks one file of the shared tree for the lifetime of the object.
class BrokenFile {
 public:
  BrokenFile(const fs::path& file, Damage damage) : path(file), original(ReadAll(file)) {
    switch (damage) {
      case Damage::Missing:
        fs::remove(path);
        break;
      case Damage::Garbage:
        WriteAll(path, GarbageBytes());
        break;
      case Damage::Truncated:
        WriteAll(path, original.substr(0, original.size() / 2));
        break;
    }
  }
  ~BrokenFile() { WriteAll(path, original); }
  BrokenFile(const BrokenFile&) = delete;
  BrokenFile& operator=(const BrokenFile&) = delete;

 private:
  fs::path path;
  std::string original;
};

// A copy of the built tree without the game binary, made once for the suite.
class ContentTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { root = CopyOfBuiltContent("cogmire-broken-content"); }
  static void TearDownTestSuite() { RemoveScratchFolder(root); }

  void SetUp() override {
    previousDir = fs::current_path();
    ASSERT_TRUE(HasBuiltContent())
        << "no content tree at " << COGMIRE_GAME_DIR << ": build before testing";
    fs::current_path(root);
  }
  void TearDown() override {
    game.reset();
    fs::current_path(previousDir);
  }

  bool Start() {
    gpu.logContextCalls = false;  // nothing here reads the frames' calls
    // The fake file system answers folder queries from this list.
    for (const char* layer : {"Layer1", "Layer2", "Layer3"})
      os.folders.insert(std::string("Terrains\\Wasteland\\") + layer + "\\");
    game = std::make_unique<DemoGame>(&os, &gpu);
    return game->Initialize();
  }

  // A few frames of play, then the pause menu.
  void Play() {
    PlayAFewFrames(&os, game.get());
    if (HasFatalFailure()) return;
    DrawnFrame(&os, game.get(), {vk::Escape});
    EXPECT_EQ(menu->title, "Pause");
  }

  static inline fs::path root;
  FakeOs os;
  RecordingGpu gpu;
  std::unique_ptr<DemoGame> game;
  fs::path previousDir;
};

// The table is only worth something if every file, intact, fills its product.
TEST_F(ContentTree, IntactContentFillsEveryProductTheMatrixLooksAt) {
  ASSERT_TRUE(Start());
  for (const ContentFile& file : ContentFiles()) EXPECT_FALSE(file.empty()) << file.path;
}

struct ContentRow {
  size_t file;  // index into ContentFiles()
  Damage damage;
};

class BrokenContentTest : public ContentTree, public ::testing::WithParamInterface<ContentRow> {};

TEST_P(BrokenContentTest, TheGameStartsAndPlaysWithoutIt) {
  const ContentFile& file = ContentFiles()[GetParam().file];
  const BrokenFile broken(root / file.path, GetParam().damage);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(os.messageBoxes.empty());
  if (MustComeOutEmpty(file.path, GetParam().damage)) {
    EXPECT_TRUE(file.empty());
  }
  EXPECT_EQ(enemies.size(), 2000u + 1000 + 600 + 200 + 100 + 40 + 50);
  Play();
}

// Every file missing and every file garbage; cut in half, one file per reader
// (half a file reaches each reader's end-of-data paths in the same way).
std::vector<ContentRow> ContentRows() {
  const std::set<std::string> truncated = {"Models/cogmire.ply",
                                           "Textures/cogmire.png",
                                           "Textures/redrock.jpg",
                                           "Fonts/consolas.fnt",
                                           "Terrains/Wasteland/heightmap.png",
                                           "Terrains/Wasteland/Skybox/Skybox.dds"};
  std::vector<ContentRow> rows;
  for (size_t i = 0; i < ContentFiles().size(); ++i) {
    rows.push_back({i, Damage::Missing});
    rows.push_back({i, Damage::Garbage});
    if (truncated.count(ContentFiles()[i].path)) rows.push_back({i, Damage::Truncated});
  }
  return rows;
}

std::string RowName(const ContentFile& file, Damage damage) {
  std::string name = file.path;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name + "_" + DamageName(damage);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, BrokenContentTest, testing::ValuesIn(ContentRows()),
                         [](const testing::TestParamInfo<ContentRow>& info) {
                           return RowName(ContentFiles()[info.param.file], info.param.damage);
                         });

// Shaders: the recording device takes any bytes, so garbage and half files are
// rejected the way a driver rejects them, by name.
class BrokenShaderTest : public ContentTree,
                         public ::testing::WithParamInterface<std::tuple<const char*, Damage>> {};

TEST_P(BrokenShaderTest, StartUpFailsWithAMessageBoxNamingTheFile) {
  const auto [shader, damage] = GetParam();
  const BrokenFile broken(root / shader, damage);
  if (damage != Damage::Missing) gpu.failingShaders = {shader};
  EXPECT_FALSE(Start());
  ASSERT_EQ(os.messageBoxes.size(), 1u);
  EXPECT_NE(os.messageBoxes[0].find(shader), std::string::npos) << os.messageBoxes[0];
}

std::string ShaderRowName(const testing::TestParamInfo<std::tuple<const char*, Damage>>& info) {
  const ContentFile file{std::get<0>(info.param), nullptr};
  return RowName(file, std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(EveryShader, BrokenShaderTest,
                         testing::Combine(testing::ValuesIn(kShaderFiles),
                                          testing::Values(Damage::Missing, Damage::Garbage,
                                                          Damage::Truncated)),
                         ShaderRowName);

// A face naming a vertex that does not exist ends the program with status 1
// and a message naming the file, the line and the index.
TEST_F(ContentTree, AModelWithAnOutOfRangeFaceIndexIsAFatalLoadError) {
  const char* const models[] = {"Models/claw.ply", "Models/skybox.ply"};
  for (const char* model : models) {
    SCOPED_TRACE(model);
    const fs::path path = root / model;
    const std::string original = ReadAll(path);
    WriteAll(path,
             "ply\nformat ascii 1.0\nend_header\n"
             "0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n1.0 0.0 0.0 0.0 1.0 0.0 1.0 0.0\n"
             "0.0 0.0 1.0 0.0 1.0 0.0 0.0 1.0\n"
             "3 0 1 2\n3 0 1 900\n");
    const std::string name = fs::path(model).stem().string();
    EXPECT_EXIT(Start(), testing::ExitedWithCode(1),
                "Models." + name + "\\.ply, line 8: vertex index 900 is out of range");
    WriteAll(path, original);
  }
}

}  // namespace
