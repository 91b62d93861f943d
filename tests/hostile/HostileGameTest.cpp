// The whole game, over the fake OS and the recording device, started in a
// copy of the built content tree with one content file swapped for something
// hostile: a FIFO, a link to a device, a huge sparse file, a small image
// that declares a huge grid, a font that names pages outside its folder.
// Each must start, show the menu and play like a missing file, in bounded
// time (the ctest timeout) and memory (an address-space limit).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GameTestFixture.h"
#include "HostileFiles.h"
#include "app/BitmapFont.h"
#include "assets/Mesh.h"
#include "scene/Terrain.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kGiB = 1ull << 30;

enum class Swap {
  Fifo,
  ZeroDevice,
  RandomDevice,
  Sparse64GiB,
  Heightmap8192,
  Heightmap16384x4096,
  ScanBomb,
  PagesOutside,
  ManyPages
};

struct HostileRow {
  const char* name;
  const char* path;  // relative to the game folder
  Swap swap;
  std::function<bool()> fellBack;  // what the file feeds came out as if missing
};

Material* MaterialNamed(const std::string& name) { return resources->materials.at(name); }

bool NoMenuFont() { return menuFont->glyphs.empty() && menuFont->pageTexture == nullptr; }
bool NoGrid() {
  const Terrain* terrain = resources->terrain;
  return terrain->heightmapMesh->vertices.empty() &&
         terrain->QuerySurface(0, 0, 0).normal.y == 0.0f;
}
bool NoRobotMesh() { return resources->meshes.at("cogmire")->vertices.empty(); }

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  WriteAll(path, std::string(bytes.begin(), bytes.end()));
}

// Puts the hostile stand-in in place for the lifetime of the object.
class SwappedFile {
 public:
  SwappedFile(const fs::path& file, Swap swap) : path(file), original(ReadAll(file)) {
    fs::remove(path);
    switch (swap) {
      case Swap::Fifo:
        ::mkfifo(path.c_str(), 0644);
        break;
      case Swap::ZeroDevice:
        fs::create_symlink("/dev/zero", path);
        break;
      case Swap::RandomDevice:
        fs::create_symlink("/dev/urandom", path);
        break;
      case Swap::Sparse64GiB: {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0 && ::ftruncate(fd, off_t(64 * kGiB)) == 0) ::close(fd);
        break;
      }
      case Swap::Heightmap8192:
        WriteAll(path, BlackPng(8192, 8192));
        break;
      case Swap::Heightmap16384x4096:
        WriteAll(path, BlackPng(16384, 4096));
        break;
      case Swap::ScanBomb:
        WriteAll(path, ScanBombJpeg(8192, 499));
        break;
      case Swap::PagesOutside:
        WriteAll(path, original + "page id=0 file=\"../Textures/cogmire-menu-bg.png\"\n");
        break;
      case Swap::ManyPages: {
        std::string pages;
        for (int i = 0; i < 2000; ++i) pages += "page id=0 file=\"consolas_0.png\"\n";
        WriteAll(path, original + pages);
        break;
      }
    }
  }
  // A FIFO would block the write that puts the original back: remove first.
  ~SwappedFile() {
    fs::remove(path);
    WriteAll(path, original);
  }
  SwappedFile(const SwappedFile&) = delete;
  SwappedFile& operator=(const SwappedFile&) = delete;

 private:
  fs::path path;
  std::string original;
};

const std::vector<HostileRow>& Rows() {
  static const std::vector<HostileRow> rows = {
      {"FontFifo", "Fonts/consolas.fnt", Swap::Fifo, NoMenuFont},
      {"FontZeroDevice", "Fonts/consolas.fnt", Swap::ZeroDevice, NoMenuFont},
      {"FontRandomDevice", "Fonts/consolas.fnt", Swap::RandomDevice, NoMenuFont},
      {"HeightmapSparse64GiB", "Terrains/Wasteland/heightmap.png", Swap::Sparse64GiB, NoGrid},
      {"ModelSparse64GiB", "Models/cogmire.ply", Swap::Sparse64GiB, NoRobotMesh},
      {"Heightmap8192", "Terrains/Wasteland/heightmap.png", Swap::Heightmap8192, NoGrid},
      {"Heightmap16384x4096", "Terrains/Wasteland/heightmap.png", Swap::Heightmap16384x4096,
       NoGrid},
      {"JpegScanBomb", "Textures/redrock.jpg", Swap::ScanBomb,
       [] { return MaterialNamed("redRockMat")->diffuseTexture == nullptr; }},
      {"FontPageOutsideItsFolder", "Fonts/consolas.fnt", Swap::PagesOutside,
       [] { return menuFont->pageTexture == nullptr && !menuFont->glyphs.empty(); }},
      {"Font2000PageLines", "Fonts/consolas.fnt", Swap::ManyPages,
       [] { return menuFont->pageTexture != nullptr && !menuFont->glyphs.empty(); }},
  };
  return rows;
}

class HostileGameTest : public ::testing::TestWithParam<size_t> {
 protected:
  static void SetUpTestSuite() { root = CopyOfBuiltContent("cogmire-hostile-game"); }
  static void TearDownTestSuite() { RemoveScratchFolder(root); }

  void SetUp() override {
    if (!HasBuiltContent()) GTEST_SKIP() << "no built content tree at " << COGMIRE_GAME_DIR;
    previousDir = fs::current_path();
    fs::current_path(root);
  }
  void TearDown() override {
    game.reset();
    if (!previousDir.empty()) fs::current_path(previousDir);
  }

  void Play() { PlayAFewFrames(&os, game.get()); }

  static inline fs::path root;
  FakeOs os;
  RecordingGpu gpu;
  std::unique_ptr<DemoGame> game;
  fs::path previousDir;
};

TEST_P(HostileGameTest, StartsAndPlaysAsIfTheFileWereMissing) {
  const HostileRow& row = Rows()[GetParam()];
  const SwappedFile swapped(root / row.path, row.swap);
  // The intact game with the recording device stays well below this.
  const AddressSpaceLimit limit(2 * kGiB);
  gpu.logContextCalls = false;
  for (const char* layer : {"Layer1", "Layer2", "Layer3"})
    os.folders.insert(std::string("Terrains\\Wasteland\\") + layer + "\\");
  game = std::make_unique<DemoGame>(&os, &gpu);
  ASSERT_TRUE(game->Initialize());
  EXPECT_TRUE(os.messageBoxes.empty());
  EXPECT_TRUE(row.fellBack());
  Play();
}

INSTANTIATE_TEST_SUITE_P(EveryCase, HostileGameTest, testing::Range<size_t>(0, Rows().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                           return Rows()[info.param].name;
                         });

}  // namespace
