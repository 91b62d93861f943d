// Every content reader against files that try to hang it, exhaust its
// memory or make it work far beyond their size. Each case either reads as
// a missing file, or as the reader's clear load error; none may block, abort
// or grow the process. Time is bounded by the test's ctest timeout, memory
// by an address-space limit on the test process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HostileFiles.h"
#include "ScratchFolder.h"
#include "app/BitmapFont.h"
#include "assets/Mesh.h"
#include "assets/TextureLoader.h"
#include "assets/WavFile.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/Files.h"
#include "platform/ImageFiles.h"
#include "platform/RecordingGpu.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMiB = 1ull << 20;

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A file of `size` bytes that takes no room on disk.
void WriteSparse(const fs::path& path, uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
  ::close(fd);
}

// "00\n" is the shortest vertex line: its second character is not a space.
std::string PlyWithVertexLines(size_t count) {
  std::string text = "ply\nend_header\n";
  text.reserve(text.size() + count * 3);
  for (size_t i = 0; i < count; ++i) text += "00\n";
  return text;
}

// A working folder with Fonts/, Models/ and Textures/, and the manager whose
// device every reader loads on.
class HostileReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDir = fs::current_path();
    dir = MakeScratchFolder("cogmire-hostile");
    for (const char* folder : {"Fonts", "Models", "Textures"}) fs::create_directories(dir / folder);
    fs::current_path(dir);
    manager = std::make_unique<ResourceManager>(gpu.Device(), gpu.Context(), &os);
  }
  void TearDown() override {
    manager.reset();
    fs::current_path(previousDir);
    RemoveScratchFolder(dir);
  }

  static bool IsEmptyMesh(const Mesh& mesh) {
    return mesh.vertices.empty() && mesh.indices.empty() && mesh.vertexBuffer == nullptr &&
           mesh.heightmapDesc.width == 0;
  }
  static bool LoadsNoView(const std::string& path) {
    GpuShaderResourceView* view = nullptr;
    GpuTexture2D* texture = nullptr;
    LoadTexture(&view, &texture, path);
    const bool none = view == nullptr && texture == nullptr;
    SafeRelease(view);
    SafeRelease(texture);
    return none;
  }
  static bool LoadsNoGrid(const std::string& path) {
    return IsEmptyMesh(Mesh(true, {3, 0.45f, 3}, path));
  }

  FakeOs os;
  RecordingGpu gpu;
  std::unique_ptr<ResourceManager> manager;
  fs::path dir, previousDir;
};

enum class Impostor { Folder, Fifo, ZeroDevice, RandomDevice, Sparse, DanglingLink };

struct ImpostorCase {
  Impostor kind;
  const char* name;
};

void MakeImpostor(const fs::path& path, Impostor kind) {
  switch (kind) {
    case Impostor::Folder:
      fs::create_directories(path);
      break;
    case Impostor::Fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      break;
    case Impostor::ZeroDevice:
      fs::create_symlink("/dev/zero", path);
      break;
    case Impostor::RandomDevice:
      fs::create_symlink("/dev/urandom", path);
      break;
    case Impostor::Sparse:
      WriteSparse(path, kMaxContentFileBytes + 1);
      break;
    case Impostor::DanglingLink:
      fs::create_symlink(path.string() + ".gone", path);
      break;
  }
}

// A FIFO blocked open() for ever, a device link was read until memory ran
// out, a sparse file sized the read buffer from its length. Every reader now
// sees each as a missing file.
TEST_F(HostileReaders, SpecialAndOversizedFilesReadAsMissingInEveryReader) {
  const ImpostorCase impostors[] = {
      {Impostor::Folder, "folder"},
      {Impostor::Fifo, "FIFO"},
      {Impostor::ZeroDevice, "/dev/zero"},
      {Impostor::RandomDevice, "/dev/urandom"},
      {Impostor::Sparse, "sparse, one byte over the cap"},
      {Impostor::DanglingLink, "dangling link"},
  };
  const AddressSpaceLimit limit(256 * kMiB);
  for (const ImpostorCase& impostor : impostors) {
    SCOPED_TRACE(impostor.name);
    for (const char* file : {"Fonts/font.fnt", "Models/model.ply", "Models/model.obj",
                             "Textures/image.png", "Textures/image.dds", "Textures/heightmap.png"})
      MakeImpostor(dir / file, impostor.kind);

    std::vector<uint8_t> bytes{1};
    EXPECT_FALSE(ReadFileBytes("Models\\model.ply", &bytes));
    EXPECT_TRUE(bytes.empty());
    const BitmapFont font("Fonts\\font.fnt");
    EXPECT_TRUE(font.glyphs.empty());
    EXPECT_EQ(font.pageTexture, nullptr);
    EXPECT_TRUE(IsEmptyMesh(Mesh(false, {1, 1, 1}, "Models\\model.ply")));
    EXPECT_TRUE(IsEmptyMesh(Mesh(false, {1, 1, 1}, "Models\\model.obj")));
    EXPECT_TRUE(LoadsNoView("Textures\\image.png"));
    EXPECT_TRUE(LoadsNoView("Textures\\image.dds"));
    EXPECT_TRUE(LoadsNoGrid("Textures\\heightmap.png"));

    for (const char* folder : {"Fonts", "Models", "Textures"}) {
      fs::remove_all(dir / folder);
      fs::create_directories(dir / folder);
    }
  }
}

// Within every budget but too big for the memory the process has: the
// allocation fails inside the reader and the file reads as missing.
TEST_F(HostileReaders, AnAllocationFailureInAReaderReadsAsAMissingFile) {
  if (!kAddressSpaceLimits) GTEST_SKIP() << "needs a real allocation failure";
  WriteText(dir / "Models/many.ply", PlyWithVertexLines(1000000));   // 72 MB of vertices
  WriteBytes(dir / "Textures/large.png", BlackPng(4096, 4096));      // 64 MiB of pixels
  WriteBytes(dir / "Textures/heightmap.png", BlackPng(2048, 2048));  // a 400 MB grid
  WriteSparse(dir / "Fonts/long.fnt", 64 * kMiB);                    // the read itself fails

  const AddressSpaceLimit limit(48 * kMiB);
  EXPECT_TRUE(IsEmptyMesh(Mesh(false, {1, 1, 1}, "Models\\many.ply")));
  EXPECT_TRUE(LoadsNoView("Textures\\large.png"));
  EXPECT_TRUE(LoadsNoGrid("Textures\\heightmap.png"));
  const BitmapFont font("Fonts\\long.fnt");
  EXPECT_TRUE(font.glyphs.empty());
}

// Small files whose headers ask for far more than a heightmap grid may be:
// refused on the header, before a pixel is decoded. The largest side still
// builds its grid.
TEST_F(HostileReaders, HeightmapsBeyondTheLargestSideGiveTheGridOfAMissingOne) {
  const struct {
    uint32_t width, height;
    bool builds;
  } cases[] = {
      {8192, 8192, false},  // 84 KB; the grid took 9.9 GB
      {16384, 4096, false},
      {kMaxHeightmapSide + 1, 4, false},
      {kMaxHeightmapSide, 4, true},
  };
  const AddressSpaceLimit limit(96 * kMiB);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    WriteBytes(dir / "heightmap.png", BlackPng(c.width, c.height));
    const Mesh grid(true, {3, 0.45f, 3}, "heightmap.png");
    EXPECT_EQ(grid.vertices.size(), c.builds ? size_t(c.width) * c.height : 0u);
    EXPECT_EQ(grid.heightmapDesc.width, c.builds ? c.width : 0u);
  }
}

TEST_F(HostileReaders, ImageHeadersAndScanCountsBeyondTheLimitsAreNotDecoded) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool decodes;
  } cases[] = {
      {"PNG declaring 100000 x 100000", PngDeclaring(100000, 100000), false},
      {"PNG declaring 16385 x 1", PngDeclaring(kMaxImageSide + 1, 1), false},
      {"progressive JPEG, 1024 x 1024, 400 scans", ScanBombJpeg(1024, 400), true},
      {"progressive JPEG, 4096 x 4096, 65 scans", ScanBombJpeg(4096, 65), false},
      {"progressive JPEG, 8192 x 8192, 499 scans", ScanBombJpeg(8192, 499), false},
  };
  const AddressSpaceLimit limit(128 * kMiB);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    DecodedImage image;
    EXPECT_EQ(DecodeImage(c.bytes.data(), c.bytes.size(), &image), c.decodes);
  }
}

// Decodes by memory: under 1 MB on disk no image may take more than 64 MiB
// to decode, and none more than 256 MiB. A 977-byte progressive JPEG that
// declared 8192 x 8192 took 764 MiB: its coefficient buffers count now. Each
// row runs under an address-space limit of its budget, so a decode that
// takes more than its header says fails the row.
TEST_F(HostileReaders, DecodesStayWithinTheMemoryTheirFileSizeAllows) {
  constexpr size_t kLargeFile = kSmallImageFileBytes + 4096;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    bool decodes;
  } cases[] = {
      {"progressive JPEG declaring 8192 x 8192", ScanBombJpeg(8192, 10), false},
      {"progressive JPEG, 2900 x 2900: 32 MiB of pixels, 48 of coefficients", ScanBombJpeg(2900, 2),
       false},
      {"baseline JPEG, 2900 x 2900", ScanBombJpeg(2900, 1, false), true},
      {"progressive JPEG, 2048 x 2048", ScanBombJpeg(2048, 10), true},
      {"PNG, 4096 x 4096 black: 64 MiB of pixels", BlackPng(4096, 4096), false},
      {"PNG, 3500 x 3500 black", BlackPng(3500, 3500), true},
      {"progressive JPEG, 4096 x 4096, over 1 MiB", ScanBombJpeg(4096, 10, true, kLargeFile), true},
      {"progressive JPEG, 8192 x 8192, over 1 MiB", ScanBombJpeg(8192, 10, true, kLargeFile),
       false},
      {"PNG, 8192 x 8192 black, over 1 MiB", PaddedPng(BlackPng(8192, 8192), kLargeFile), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    const uint64_t budget = DecodeBudget(c.bytes.size());
    EXPECT_EQ(budget, c.bytes.size() < 1000000 ? 64 * kMiB : 256 * kMiB);
    EXPECT_EQ(DecodeBytes(c.bytes.data(), c.bytes.size()) <= budget, c.decodes);
    DecodedImage image;
    {
      const AddressSpaceLimit limit(budget + 4 * kMiB);
      EXPECT_EQ(DecodeImage(c.bytes.data(), c.bytes.size(), &image), c.decodes);
    }
    EXPECT_EQ(image.rgba.size(), c.decodes ? size_t(image.width) * image.height * 4 : 0u);
  }
}

// A 200 MB sound was read whole before it was refused (338 MiB, 4.5 s to the
// window); its header's length refuses it now, before a sample is read.
TEST_F(HostileReaders, ASoundLongerThanTheLongestIsRefusedOnItsHeader) {
  constexpr uint32_t kDataBytes = 200'000'000;  // 16-bit stereo at 48 kHz: 1041 s
  std::vector<uint8_t> header;
  const auto put = [&header](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header.push_back(uint8_t(value >> (8 * i)));
  };
  const auto tag = [&header](const char* name) { header.insert(header.end(), name, name + 4); };
  tag("RIFF"), put(kDataBytes + 36, 4), tag("WAVE");
  tag("fmt "), put(16, 4), put(1, 2), put(2, 2), put(48000, 4), put(192000, 4), put(4, 2),
      put(16, 2);
  tag("data"), put(kDataBytes, 4);
  WriteSparse(dir / "long.wav", header.size() + kDataBytes);
  {
    std::fstream file(dir / "long.wav", std::ios::binary | std::ios::in | std::ios::out);
    file.write(reinterpret_cast<const char*>(header.data()), long(header.size()));
  }
  const AddressSpaceLimit limit(16 * kMiB);
  std::vector<float> mono;
  std::string error;
  EXPECT_FALSE(LoadWavFile((dir / "long.wav").string(), 48000, &mono, &error));
  EXPECT_EQ(error, "sound too long: 1041 s, more than 60");
}

// A file of tiny vertex lines asks for more than a mesh may have: a clear
// load error naming the file, before the vertices are allocated.
TEST_F(HostileReaders, AModelBeyondTheMeshBudgetIsAFatalLoadError) {
  const size_t tooMany = kMaxMeshBytes / sizeof(Vertex) + 1;
  WriteText(dir / "Models/huge.ply", PlyWithVertexLines(tooMany));
  const AddressSpaceLimit limit(96 * kMiB);
  EXPECT_EXIT(Mesh(false, {1, 1, 1}, "Models\\huge.ply"), ::testing::ExitedWithCode(1),
              "Models.huge\\.ply: " + std::to_string(tooMany) +
                  " vertices and 0 indices need [0-9]+ bytes, more than the " +
                  std::to_string(kMaxMeshBytes) + " a mesh may have");
}

// One 16 MiB char line: its tokens are walked in place, not copied out
// (a 64 MB line once took 1.3 GB).
TEST_F(HostileReaders, AFontLineOfMillionsOfTokensIsReadInPlace) {
  WriteText(dir / "Fonts/long.fnt",
            "char " + std::string(16 * kMiB, ' ') + "id=65 x=3 xadvance=7\n");
  const AddressSpaceLimit limit(48 * kMiB);
  const BitmapFont font("Fonts\\long.fnt");
  ASSERT_EQ(font.glyphs.count('A'), 1u);
  EXPECT_EQ(font.glyphs.at('A')->x, 3);
  EXPECT_EQ(font.glyphs.at('A')->xadvance, 7);
}

// Each page line replaced the page and loaded its image again: 2000 lines
// took 35 s. The last page line decides the page, and it is loaded once.
TEST_F(HostileReaders, APageIsLoadedOnceHoweverManyPageLinesThereAre) {
  WriteBytes(dir / "Fonts/a.png", BlackPng(8, 8));
  WriteBytes(dir / "Fonts/b.png", BlackPng(4, 4));
  struct Case {
    const char* name;
    std::string text;
    uint32_t pageWidth;  // 0: no page
  };
  std::string same, alternating;
  for (int i = 0; i < 2000; ++i) {
    same += "page id=0 file=\"a.png\"\n";
    alternating += std::string("page id=0 file=\"") + (i % 2 ? "a" : "b") + ".png\"\n";
  }
  const Case cases[] = {
      {"2000 lines, one file", same, 8},
      {"2000 lines, two files", alternating, 8},
      {"a missing page last", same + "page id=1 file=\"gone.png\"\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(dir / "Fonts/pages.fnt", c.text);
    manager->ReleaseLoadedViews();  // each case loads its pages afresh
    gpu.Clear();
    const BitmapFont font("Fonts\\pages.fnt");
    EXPECT_EQ(gpu.Count("CreateTexture2D"), c.pageWidth ? 1u : 0u);
    ASSERT_EQ(font.pageTexture != nullptr, c.pageWidth != 0);
    if (font.pageTexture) {
      EXPECT_EQ(font.pageTexture->GetTexture()->Desc().width, c.pageWidth);
    }
  }
}

// Page names are relative to the font's folder and stay inside it; one
// that leaves it loads no page, even where the file exists, and says so once.
TEST_F(HostileReaders, PageNamesOutsideTheFontsFolderLoadNoPage) {
  WriteBytes(dir / "Fonts/page.png", BlackPng(4, 4));
  fs::create_directories(dir / "Fonts/sub");
  WriteBytes(dir / "Textures/cogmire-menu-bg.png", BlackPng(4, 4));
  const std::string absolute = (dir / "Textures/cogmire-menu-bg.png").string();
  const struct {
    std::string name;
    bool loads;
  } cases[] = {
      {"page.png", true},
      {"./page.png", true},
      {"sub/../page.png", true},
      {"../Textures/cogmire-menu-bg.png", false},
      {"..\\Textures\\cogmire-menu-bg.png", false},
      {"sub/../../Textures/cogmire-menu-bg.png", false},
      {absolute, false},
      {"C:\\Textures\\cogmire-menu-bg.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = "page id=0 file=\"" + c.name + "\"\n";
    WriteText(dir / "Fonts/test.fnt", line + line);
    testing::internal::CaptureStderr();
    const BitmapFont font("Fonts\\test.fnt");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(font.pageTexture != nullptr, c.loads);
    size_t reports = 0;
    for (size_t at = said.find("outside the font's folder"); at != std::string::npos;
         at = said.find("outside the font's folder", at + 1))
      ++reports;
    EXPECT_EQ(reports, c.loads ? 0u : 1u) << said;
  }
}

}  // namespace
