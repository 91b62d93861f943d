// The heightmap grid and the ground query, on small PNG fixtures written at
// test time and read back through the recording device; and, when the
// generated content exists, the Wasteland terrain checked point by point
// against the planes of its triangles.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "PngFiles.h"
#include "assets/Mesh.h"
#include "assets/ResourceManager.h"
#include "assets/Terrain.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"

namespace fs = std::filesystem;

namespace {

// red[j][i] is the first channel of column i, row j; the other channels are
// set differently so only the first one can produce the heights.
using Image = std::vector<std::vector<uint8_t>>;

void WriteHeightmap(const fs::path& path, const Image& red) {
  const uint32_t height = uint32_t(red.size()), width = uint32_t(red[0].size());
  std::vector<uint8_t> pixels;
  for (const auto& row : red)
    for (uint8_t value : row) pixels.insert(pixels.end(), {value, uint8_t(255 - value), 7, 255});
  ASSERT_TRUE(WriteRgbaPng(path, width, height, pixels));
}

class HeightmapGridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("cogmire-grid-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    manager = std::make_unique<ResourceManager>(gpu.Device(), gpu.Context(), &os);
  }
  void TearDown() override {
    manager.reset();
    fs::remove_all(folder);
  }

  // A terrain whose grid is the given image, at the given scale.
  Terrain* MakeTerrain(const Image& red, Float3 scale) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    WriteHeightmap(fs::path("Terrains") / "T" / "heightmap.png", red);
    auto* terrain = new Terrain(scale, true, "T", 1, 1);
    fs::current_path(previous);
    manager->terrain = terrain;
    return terrain;
  }

  RecordingGpu gpu;
  FakeOs os;
  fs::path folder;
  std::unique_ptr<ResourceManager> manager;
};

void ExpectUp(const Vertex& v) {
  EXPECT_NEAR(v.normal.x, 0, 1e-6f);
  EXPECT_NEAR(v.normal.y, 1, 1e-6f);
  EXPECT_NEAR(v.normal.z, 0, 1e-6f);
}

TEST_F(HeightmapGridTest, FlatThreeByThreeIsCentredAndFacesUp) {
  const Terrain* terrain = MakeTerrain(Image(3, std::vector<uint8_t>(3, 0)), {1, 1, 1});
  const Mesh& grid = *terrain->heightmapMesh;
  EXPECT_EQ(grid.halfExtent, (Float3{1, 0, 1}));
  ASSERT_EQ(grid.vertices.size(), 9u);
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t j = 0; j < 3; ++j) {
      const Vertex& v = grid.vertices[i * 3 + j];
      EXPECT_EQ(v.position, (Float3{float(i) - 1, 0, float(j) - 1}));
      EXPECT_FLOAT_EQ(v.uv.x, i / 3.0f);
      EXPECT_FLOAT_EQ(v.uv.y, j / 3.0f);
      EXPECT_EQ(v.color.x + v.color.y + v.color.z + v.color.w, 4.0f);
      ExpectUp(v);
    }

  const Vertex hit = terrain->QuerySurface(0.5f, 0, 0.5f);
  EXPECT_EQ(hit.position, (Float3{0.5f, 0, 0.5f}));
  ExpectUp(hit);
  EXPECT_EQ(hit.uv.x + hit.uv.y + hit.color.w + hit.tangent.x + hit.binormal.x, 0);
}

// Grid points (0,0), (0,1), (1,0) at 0 and (1,1) at 100.
TEST_F(HeightmapGridTest, TwoByTwoHeightsAndIndexList) {
  const Terrain* terrain = MakeTerrain({{0, 0}, {0, 100}}, {1, 1, 1});
  const Mesh& grid = *terrain->heightmapMesh;
  EXPECT_EQ(grid.indices, (std::vector<uint32_t>{0, 3, 2, 3, 0, 1}));
  EXPECT_EQ(grid.vertices[3].position, (Float3{0, 100, 0}));

  const Vertex low = terrain->QuerySurface(-0.75f, 0, -0.75f);  // in (A, B, C)
  EXPECT_NEAR(low.position.y, 0, 1e-3f);
  ExpectUp(low);
  const Vertex mid = terrain->QuerySurface(-0.25f, 0, -0.25f);  // in (B, D, C)
  EXPECT_NEAR(mid.position.y, 50, 1e-3f);
  // The plane through B (-1,0,0), D (0,100,0), C (0,0,-1): y = 100 (x + 1) + 100 z.
  const float n = 1 / std::sqrt(20001.0f);
  EXPECT_NEAR(mid.normal.x, -100 * n, 1e-5f);
  EXPECT_NEAR(mid.normal.y, n, 1e-5f);
  EXPECT_NEAR(mid.normal.z, -100 * n, 1e-5f);
}

TEST_F(HeightmapGridTest, QueryOffTheGridIsTheZeroRecord) {
  const Terrain* terrain = MakeTerrain(Image(3, std::vector<uint8_t>(3, 40)), {2, 1, 3});
  // Grid coordinate g = x / s + 1: the last row and column (g = 2) are outside.
  const struct {
    float x, z;
  } outside[] = {{2.0f, 0}, {0, 3.0f}, {2.5f, 1.0f}, {-2.01f, 0}, {0, -3.01f}, {NAN, 0}, {0, INFINITY}};
  for (const auto& p : outside) {
    const Vertex v = terrain->QuerySurface(p.x, 5, p.z);
    EXPECT_EQ(v.position, Float3{}) << p.x << ", " << p.z;
    EXPECT_EQ(v.normal, Float3{}) << p.x << ", " << p.z;
  }
  // Just inside the same edges the ground is found.
  EXPECT_NEAR(terrain->QuerySurface(1.99f, 0, 2.99f).position.y, 40, 1e-3f);
  EXPECT_NEAR(terrain->QuerySurface(-2.0f, 0, -3.0f).position.y, 40, 1e-3f);
}

TEST_F(HeightmapGridTest, QueryIgnoresHeightArgumentAndScalesHeights) {
  const Terrain* terrain = MakeTerrain({{0, 10, 20}, {30, 40, 50}, {60, 70, 80}}, {2, 0.5f, 2});
  const Vertex a = terrain->QuerySurface(0.3f, -1000, -0.7f);
  const Vertex b = terrain->QuerySurface(0.3f, 1000, -0.7f);
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.normal, b.normal);
  // On a grid point: the height is red * sy (grid (1, 1) holds 40).
  EXPECT_NEAR(terrain->QuerySurface(0, 0, 0).position.y, 20, 1e-3f);
}

// Heights rising along x: every lighting normal leans back the same way, and
// the lighting height is the vertical scale divided by 5 (10 raw units = 2).
TEST_F(HeightmapGridTest, NormalsUseTheOtherDiagonalAndALowerHeightScale) {
  const Terrain* terrain = MakeTerrain({{0, 10, 20}, {0, 10, 20}, {0, 10, 20}}, {2, 1, 1});
  for (const Vertex& v : terrain->heightmapMesh->vertices) {
    EXPECT_NEAR(v.normal.x, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(v.normal.y, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(v.normal.z, 0, 1e-5f);
  }
}

// Four columns by two rows: each grid point keeps its own height, the
// triangles stay within the grid and the query bounds follow each side.
TEST_F(HeightmapGridTest, NonSquareImageGivesAConsistentGrid) {
  const Image red{{1, 2, 3, 4}, {5, 6, 7, 8}};  // row j, column i
  const Terrain* terrain = MakeTerrain(red, {1, 1, 1});
  const Mesh& grid = *terrain->heightmapMesh;
  const uint32_t W = 4, H = 2;
  EXPECT_EQ(grid.heightmapDesc.width, W);
  EXPECT_EQ(grid.heightmapDesc.height, H);
  EXPECT_EQ(grid.halfExtent, (Float3{2, 0, 1}));
  ASSERT_EQ(grid.vertices.size(), size_t(W * H));
  for (uint32_t i = 0; i < W; ++i)
    for (uint32_t j = 0; j < H; ++j)
      EXPECT_EQ(grid.vertices[i * H + j].position, (Float3{float(i) - 2, float(red[j][i]), float(j) - 1}));

  ASSERT_EQ(grid.indices.size(), size_t((W - 1) * (H - 1) * 6));
  for (uint32_t index : grid.indices) EXPECT_LT(index, W * H);

  // Grid point (3, 0) is at world (1, -1); the cell below it lies inside.
  EXPECT_NEAR(terrain->QuerySurface(0.999f, 0, -0.999f).position.y, 4, 0.01f);
  EXPECT_EQ(terrain->QuerySurface(1.0f, 0, -0.5f).position, Float3{});   // fx = W - 1
  EXPECT_EQ(terrain->QuerySurface(0.5f, 0, 0.0f).position, Float3{});    // fz = H - 1
  EXPECT_NEAR(terrain->QuerySurface(0.5f, 0, -0.5f).position.y, 5.5f, 1e-3f);
}

// The pixels come back through a CPU-readable copy of the loaded texture.
TEST_F(HeightmapGridTest, ReadBackGoesThroughAStagingCopy) {
  gpu.Clear();
  MakeTerrain({{9, 9}, {9, 9}}, {1, 1, 1});
  const auto textures = gpu.Find("CreateTexture2D");
  ASSERT_GE(textures.size(), 2u);
  const GpuCall& staging = *textures[1];
  // width, height, mips, array, format, usage, bind, cpu access, misc
  EXPECT_EQ(staging.values[0], 2);
  EXPECT_EQ(staging.values[1], 2);
  EXPECT_EQ(staging.values[5], int64_t(Usage::Staging));
  EXPECT_EQ(staging.values[6], 0);
  EXPECT_EQ(staging.values[7], int64_t(CpuAccess::Read));
  EXPECT_EQ(staging.values[8], 0);

  const GpuCall& copy = *gpu.Find("CopyResource")[0];
  EXPECT_EQ(copy.objects[0], staging.objects[0]);
  EXPECT_EQ(copy.objects[1], textures[0]->objects[0]);
  const GpuCall& map = *gpu.Find("Map")[0];
  EXPECT_EQ(map.objects[0], staging.objects[0]);
  EXPECT_EQ(map.slot, 0u);
  EXPECT_EQ(map.values[0], int64_t(MapType::Read));
  EXPECT_EQ(gpu.Find("Unmap")[0]->objects[0], staging.objects[0]);
}

TEST_F(HeightmapGridTest, MissingImageGivesAnEmptyGrid) {
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  auto* terrain = new Terrain({1, 1, 1}, true, "Nowhere", 1, 1);
  fs::current_path(previous);
  manager->terrain = terrain;
  EXPECT_TRUE(terrain->heightmapMesh->vertices.empty());
  EXPECT_EQ(terrain->heightmapMesh->heightmapDesc.width, 0u);
  EXPECT_EQ(terrain->QuerySurface(0, 0, 0).position, Float3{});
}

// ---------------------------------------------------------------------------
// The generated terrain, against heights decoded here independently.

struct DecodedHeights {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
  float Red(uint32_t i, uint32_t j) const { return rgba[(size_t(j) * width + i) * 4]; }
};

bool DecodeRed(const fs::path& path, DecodedHeights* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->rgba.resize(PNG_IMAGE_SIZE(image));
  out->width = image.width;
  out->height = image.height;
  return png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

TEST(WastelandSurface, QueryFollowsThePlaneOfEachTriangle) {
  const fs::path game = COGMIRE_GAME_DIR;
  DecodedHeights map;
  if (!DecodeRed(game / "Terrains" / "Wasteland" / "heightmap.png", &map))
    GTEST_SKIP() << "generated Wasteland terrain absent";

  RecordingGpu gpu;
  FakeOs os;
  ResourceManager manager(gpu.Device(), gpu.Context(), &os);
  const fs::path previous = fs::current_path();
  fs::current_path(game);
  const Float3 s{3, 0.45f, 3};
  manager.terrain = new Terrain(s, true, "Wasteland", 300, 300);
  fs::current_path(previous);
  const Terrain& terrain = *manager.terrain;

  const double hx = map.width / 2, hz = map.height / 2;
  // World position of grid point (i, j) with its height.
  auto corner = [&](uint32_t i, uint32_t j) {
    return std::array<double, 3>{(i - hx) * s.x, map.Red(i, j) * double(s.y), (j - hz) * s.z};
  };
  const double minX = -hx * s.x, spanX = (map.width - 1) * double(s.x);
  const double minZ = -hz * s.z, spanZ = (map.height - 1) * double(s.z);
  const int steps = 1000;
  int failures = 0;
  for (int a = 0; a < steps && failures < 10; ++a) {
    for (int b = 0; b < steps && failures < 10; ++b) {
      // Sample cell interiors, off the exact grid lines.
      const double x = minX + spanX * (a + 0.37) / steps;
      const double z = minZ + spanZ * (b + 0.61) / steps;
      const double gx = x / s.x + hx, gz = z / s.z + hz;
      const uint32_t i = uint32_t(std::floor(gx)), j = uint32_t(std::floor(gz));
      const double ux = gx - i, uz = gz - j;
      // The cell splits along B-C: (A, B, C) below ux + uz = 1, (B, D, C) above.
      const auto A = corner(i, j), B = corner(i, j + 1), C = corner(i + 1, j), D = corner(i + 1, j + 1);
      const double expected = ux + uz <= 1 ? A[1] + uz * (B[1] - A[1]) + ux * (C[1] - A[1])
                                           : D[1] + (1 - uz) * (C[1] - D[1]) + (1 - ux) * (B[1] - D[1]);
      const Vertex v = terrain.QuerySurface(float(x), 0, float(z));
      if (std::abs(v.position.y - expected) > 1e-3) {
        ++failures;
        ADD_FAILURE() << "at (" << x << ", " << z << "): " << v.position.y << " instead of " << expected;
      }
    }
  }

  const Float3 outside[] = {{float(minX - 1), 0, 0}, {0, 0, float(minZ + spanZ + 0.01)},
                            {float(minX + spanX), 0, 0}, {1e9f, 0, 1e9f}};
  for (const Float3& p : outside) {
    const Vertex v = terrain.QuerySurface(p.x, p.y, p.z);
    EXPECT_EQ(v.position, Float3{});
    EXPECT_EQ(v.normal, Float3{});
  }
}

}  // namespace
