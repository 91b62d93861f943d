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
#include <functional>
#include <memory>

#include "PngFiles.h"
#include "ScratchFolder.h"
#include "assets/GridBuildAhead.h"
#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "scene/Terrain.h"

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
    folder = MakeScratchFolder("cogmire-grid");
    manager = std::make_unique<ResourceManager>(gpu.Device(), gpu.Context(), &os);
  }
  void TearDown() override {
    manager.reset();
    RemoveScratchFolder(folder);
  }

  // A terrain whose grid is the given image, at the given scale; with
  // buildAhead, its grid is first started on a worker as start-up does, and
  // afterAhead runs while the files are still in reach.
  Terrain* MakeTerrain(const Image& red, Float3 scale, const std::string& name = "T",
                       bool buildAhead = false, const std::function<void()>& afterAhead = {}) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    WriteHeightmap(fs::path("Terrains") / name / "heightmap.png", red);
    if (buildAhead) manager->gridAhead = Terrain::BuildGridAhead(name, scale);
    auto* terrain = new Terrain(scale, true, name, 1, 1);
    if (afterAhead) afterAhead();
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

// The grid's triangles are those AddTriangle would add one by one, cell by
// cell, and every vertex keeps the tangent and binormal AddTriangle would
// leave it (the last triangle's), bit for bit, on uneven heights and a
// non-square image.
TEST_F(HeightmapGridTest, TrianglesAndTangentsAreThoseOfAddTriangle) {
  Image red(5, std::vector<uint8_t>(7));
  for (size_t j = 0; j < red.size(); ++j)
    for (size_t i = 0; i < red[j].size(); ++i) red[j][i] = uint8_t((i * 37 + j * j * 11) % 256);
  const Mesh& grid = *MakeTerrain(red, {1, 1, 1})->heightmapMesh;
  const uint32_t W = 7, H = 5;
  ASSERT_EQ(grid.vertices.size(), size_t(W) * H);

  Mesh reference(false, Float3{1, 1, 1}, "none.ply");
  for (const Vertex& v : grid.vertices) {
    Vertex plain = v;
    plain.position += grid.halfExtent;  // AddTriangle runs before the grid is centred
    plain.tangent = plain.binormal = Float3{0, 0, 0};
    reference.vertices.push_back(plain);
  }
  for (uint32_t j = 0; j + 1 < H; ++j)
    for (uint32_t i = 0; i + 1 < W; ++i) {
      const uint32_t a = i * H + j, b = a + 1, c = a + H, d = c + 1;
      reference.AddTriangle(a, d, c);
      reference.AddTriangle(d, a, b);
    }
  EXPECT_EQ(grid.indices, reference.indices);
  for (size_t k = 0; k < grid.vertices.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(std::memcmp(&grid.vertices[k].tangent, &reference.vertices[k].tangent, 24), 0);
  }
}

TEST_F(HeightmapGridTest, QueryOffTheGridIsTheZeroRecord) {
  const Terrain* terrain = MakeTerrain(Image(3, std::vector<uint8_t>(3, 40)), {2, 1, 3});
  // Grid coordinate g = x / s + 1: the last row and column (g = 2) are outside.
  const struct {
    float x, z;
  } outside[] = {{2.0f, 0},   {0, 3.0f}, {2.5f, 1.0f}, {-2.01f, 0},
                 {0, -3.01f}, {NAN, 0},  {0, INFINITY}};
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
      EXPECT_EQ(grid.vertices[i * H + j].position,
                (Float3{float(i) - 2, float(red[j][i]), float(j) - 1}));

  ASSERT_EQ(grid.indices.size(), size_t((W - 1) * (H - 1) * 6));
  for (uint32_t index : grid.indices) EXPECT_LT(index, W * H);

  // Grid point (3, 0) is at world (1, -1); the cell below it lies inside.
  EXPECT_NEAR(terrain->QuerySurface(0.999f, 0, -0.999f).position.y, 4, 0.01f);
  EXPECT_EQ(terrain->QuerySurface(1.0f, 0, -0.5f).position, Float3{});  // fx = W - 1
  EXPECT_EQ(terrain->QuerySurface(0.5f, 0, 0.0f).position, Float3{});   // fz = H - 1
  EXPECT_NEAR(terrain->QuerySurface(0.5f, 0, -0.5f).position.y, 5.5f, 1e-3f);
}

// ---------------------------------------------------------------------------
// Points on and beside the shared edges of the cells, against the planes of
// the grid's own triangles.

using World3 = std::array<double, 3>;

// One ground triangle in world units, split along B-C as the query splits.
struct GroundTriangle {
  World3 p[3];
  World3 normal;

  // Barycentric coordinates of (x, z) over the triangle's footprint.
  std::array<double, 3> Weights(double x, double z) const {
    const double ax = p[1][0] - p[0][0], az = p[1][2] - p[0][2];
    const double bx = p[2][0] - p[0][0], bz = p[2][2] - p[0][2];
    const double area = ax * bz - az * bx, dx = x - p[0][0], dz = z - p[0][2];
    const double u = (dx * bz - dz * bx) / area, v = (ax * dz - az * dx) / area;
    return {1 - u - v, u, v};
  }
  double HeightAt(double x, double z) const {
    const auto w = Weights(x, z);
    return w[0] * p[0][1] + w[1] * p[1][1] + w[2] * p[2][1];
  }
};

std::vector<GroundTriangle> GroundTriangles(const Mesh& grid, Float3 s) {
  const uint32_t W = grid.heightmapDesc.width, H = grid.heightmapDesc.height;
  auto corner = [&](uint32_t i, uint32_t j) {
    const Float3 p = grid.vertices[size_t(i) * H + j].position;
    return World3{p.x * s.x, p.y * double(s.y), p.z * s.z};
  };
  auto make = [](World3 a, World3 b, World3 c) {
    const World3 e1{b[0] - a[0], b[1] - a[1], b[2] - a[2]},
        e2{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    World3 n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
             e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& c : n) c /= length;
    return GroundTriangle{{a, b, c}, n};
  };
  std::vector<GroundTriangle> out;
  for (uint32_t i = 0; i + 1 < W; ++i)
    for (uint32_t j = 0; j + 1 < H; ++j) {
      const World3 A = corner(i, j), B = corner(i, j + 1), C = corner(i + 1, j),
                   D = corner(i + 1, j + 1);
      out.push_back(make(A, B, C));
      out.push_back(make(B, D, C));
    }
  return out;
}

// The answer stands on a triangle under (x, z): its normal is that
// triangle's unit normal and its height that plane's height there.
::testing::AssertionResult OnATrianglePlane(const std::vector<GroundTriangle>& triangles,
                                            const Vertex& v, float x, float z) {
  if (v.position.x != x || v.position.z != z)
    return ::testing::AssertionFailure() << "position moved";
  const Float3 n = v.normal;
  if (std::abs(n.x * n.x + n.y * n.y + n.z * n.z - 1) > 1e-5)
    return ::testing::AssertionFailure() << "normal not unit";
  for (const GroundTriangle& t : triangles) {
    const auto w = t.Weights(x, z);
    if (w[0] < -1e-4 || w[1] < -1e-4 || w[2] < -1e-4) continue;
    const bool sameNormal = std::abs(n.x - t.normal[0]) < 1e-5 &&
                            std::abs(n.y - t.normal[1]) < 1e-5 &&
                            std::abs(n.z - t.normal[2]) < 1e-5;
    if (sameNormal && std::abs(v.position.y - t.HeightAt(x, z)) < 1e-3)
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "height " << v.position.y << " and normal (" << n.x << ", " << n.y << ", " << n.z
         << ") match no triangle under the point";
}

// A coordinate itself and a hair either side of it.
std::array<float, 7> Beside(float c) {
  return {c,
          std::nextafter(c, -INFINITY),
          std::nextafter(c, INFINITY),
          c - 1e-6f,
          c + 1e-6f,
          c - 1e-5f,
          c + 1e-5f};
}

// NOTE: the float grid coordinate x / sx + W / 2 of a point a hair before a
// line rounds onto the line; the ground found there must still be the plane
// under the point, never a blend of corners the point is not between.
TEST_F(HeightmapGridTest, PointsOnAndBesideSharedEdgesStandOnTheirPlane) {
  const uint32_t N = 8;
  Image red(N, std::vector<uint8_t>(N));
  for (uint32_t j = 0; j < N; ++j)
    for (uint32_t i = 0; i < N; ++i) red[j][i] = uint8_t((37 * i + 91 * j + 13 * i * j) % 251);
  Terrain* terrain = MakeTerrain(red, {3, 0.45f, 3});
  const Mesh& grid = *terrain->heightmapMesh;

  // The game's scale, an uneven one, and one so small that the ray test's
  // determinant threshold rejects every triangle.
  for (const Float3 scale :
       {Float3{3, 0.45f, 3}, Float3{1.7f, 0.45f, 2.3f}, Float3{0.002f, 0.45f, 0.002f}}) {
    terrain->scale = scale;
    const auto triangles = GroundTriangles(grid, scale);
    // Grid line k lies where the corners of column (or row) k are.
    std::vector<float> lineX, lineZ;
    for (uint32_t k = 0; k < N; ++k) {
      lineX.push_back(grid.vertices[k * N].position.x * scale.x);
      lineZ.push_back(grid.vertices[k].position.z * scale.z);
    }
    std::vector<std::array<float, 2>> points;
    for (uint32_t k = 0; k < N; ++k)
      for (uint32_t m = 0; m < N; ++m) {
        for (float x : Beside(lineX[k]))  // beside every vertex
          for (float z : Beside(lineZ[m])) points.push_back({x, z});
        if (m + 1 == N) continue;
        const float midX = (lineX[m] + lineX[m + 1]) / 2, midZ = (lineZ[m] + lineZ[m + 1]) / 2;
        for (float c : Beside(lineX[k])) points.push_back({c, midZ});  // across each line
        for (float c : Beside(lineZ[k])) points.push_back({midX, c});
        if (k + 1 == N) continue;
        for (const float t : {0.3f, 0.7f})  // across each cell's diagonal B-C
          for (float z : Beside(lineZ[m + 1] + t * (lineZ[m] - lineZ[m + 1])))
            points.push_back({lineX[k] + t * (lineX[k + 1] - lineX[k]), z});
      }

    const double tolerance = 1e-4;
    int failures = 0;
    for (const auto& [x, z] : points) {
      const Vertex v = terrain->QuerySurface(x, 0, z);
      // The height-only query must give the very same float, edges included.
      if (terrain->SurfaceHeight(x, 0, z) != v.position.y && ++failures <= 10)
        ADD_FAILURE() << "height alone differs at (" << x << ", " << z << ")";
      // The zero record only on or past the grid's outer border.
      const bool onBorder = x <= lineX[0] + tolerance || x >= lineX[N - 1] - tolerance ||
                            z <= lineZ[0] + tolerance || z >= lineZ[N - 1] - tolerance;
      if (onBorder && v.position == Float3{} && v.normal == Float3{}) continue;
      const auto verdict = OnATrianglePlane(triangles, v, x, z);
      if (!verdict && ++failures <= 10)
        ADD_FAILURE() << "scale " << scale.x << ", at (" << x << ", " << z
                      << "): " << verdict.message();
    }
    EXPECT_EQ(failures, 0) << "of " << points.size() << " points at scale " << scale.x;

    // The grid's compact positions give the very floats whole vertices give.
    std::vector<Float3>& compact = terrain->heightmapMesh->gridPositions;
    ASSERT_EQ(compact.size(), grid.vertices.size());
    std::vector<float> heights;
    for (const auto& [x, z] : points) heights.push_back(terrain->SurfaceHeight(x, 0, z));
    std::vector<Float3> kept;
    kept.swap(compact);
    for (size_t k = 0; k < points.size(); ++k) {
      const float fromVertices = terrain->SurfaceHeight(points[k][0], 0, points[k][1]);
      EXPECT_EQ(std::memcmp(&heights[k], &fromVertices, sizeof(float)), 0)
          << "at (" << points[k][0] << ", " << points[k][1] << ")";
    }
    kept.swap(compact);
  }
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
// The grid built ahead on a worker thread.

// 20 x 17 uneven heights: enough vertices for the GPU numbering to apply.
Image UnevenImage() {
  Image red(17, std::vector<uint8_t>(20));
  for (size_t j = 0; j < red.size(); ++j)
    for (size_t i = 0; i < red[j].size(); ++i) red[j][i] = uint8_t((i * 37 + j * 11) % 256);
  return red;
}

std::vector<float> HeightsOf(const Image& red) {
  std::vector<float> heights;
  for (const auto& row : red)
    for (uint8_t value : row) heights.push_back(float(value));
  return heights;
}

const std::vector<uint8_t>& Contents(const GpuBuffer* buffer) {
  return static_cast<const RecordingBuffer*>(buffer)->contents;
}

// The load takes the lists built ahead, and the grid and its GPU buffers come
// out the same bytes as a grid built in place.
TEST_F(HeightmapGridTest, AGridBuiltAheadIsTheGridBuiltInPlace) {
  const Image red = UnevenImage();
  const Float3 scale{3, 0.45f, 3};
  std::unique_ptr<Terrain> inPlace(MakeTerrain(red, scale, "T"));
  manager->terrain = nullptr;
  // The load took them: nothing is left to take (a take would wait for the worker).
  const Terrain* ahead = MakeTerrain(red, scale, "U", true, [&] {
    EXPECT_EQ(manager->gridAhead->Take("Terrains\\U\\heightmap.png", scale, HeightsOf(red), 20, 17),
              nullptr);
  });

  const Mesh& a = *inPlace->heightmapMesh;
  const Mesh& b = *ahead->heightmapMesh;
  ASSERT_EQ(a.vertices.size(), 20u * 17u);
  ASSERT_EQ(b.vertices.size(), a.vertices.size());
  EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)),
            0);
  EXPECT_EQ(a.indices, b.indices);
  EXPECT_EQ(a.gridPositions, b.gridPositions);
  EXPECT_EQ(a.halfExtent, b.halfExtent);
  ASSERT_TRUE(a.vertexBuffer && b.vertexBuffer && a.indexBuffer && b.indexBuffer);
  EXPECT_EQ(Contents(a.vertexBuffer), Contents(b.vertexBuffer));
  EXPECT_EQ(Contents(a.indexBuffer), Contents(b.indexBuffer));
  EXPECT_EQ(ahead->QuerySurface(1.3f, 0, -2.2f).position,
            inPlace->QuerySurface(1.3f, 0, -2.2f).position);
}

// Lists built ahead serve only exactly what they were built from, and only once.
TEST_F(HeightmapGridTest, AGridBuiltAheadServesOnlyItsOwnHeightsAndScale) {
  const Image red = UnevenImage();
  const Float3 scale{3, 0.45f, 3}, flat{3, 0, 3};
  const std::string path = "Terrains\\T\\heightmap.png";
  const std::vector<float> heights = HeightsOf(red);
  std::vector<float> otherHeights = heights;
  otherHeights[45] += 1;
  const struct {
    const char* what;
    Float3 built, asked;
    std::string path;
    const std::vector<float>& heights;
    uint32_t width, height;
    bool served;
  } cases[] = {
      {"its own", scale, scale, path, heights, 20, 17, true},
      {"one height differs", scale, scale, path, otherHeights, 20, 17, false},
      {"another scale", scale, {3, 0.45f, 3.0001f}, path, heights, 20, 17, false},
      {"a zero of another sign", flat, {3, -0.0f, 3}, path, heights, 20, 17, false},
      {"another size", scale, scale, path, heights, 17, 20, false},
      {"another file", scale, scale, "Terrains\\V\\heightmap.png", heights, 20, 17, false},
  };
  const fs::path previous = fs::current_path();
  fs::current_path(folder);
  WriteHeightmap(fs::path("Terrains") / "T" / "heightmap.png", red);
  for (const auto& c : cases) {
    GridBuildAhead ahead(path, c.built);
    EXPECT_EQ(ahead.Take(c.path, c.asked, c.heights, c.width, c.height) != nullptr, c.served)
        << c.what;
    // The first take ends them, whether it matched or not.
    EXPECT_EQ(ahead.Take(path, c.built, heights, 20, 17), nullptr) << c.what;
  }
  const std::string nowhere = "Terrains\\Nowhere\\heightmap.png";
  GridBuildAhead missing(nowhere, scale);
  EXPECT_EQ(missing.Take(nowhere, scale, {}, 0, 0), nullptr);
  fs::current_path(previous);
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

// The generated Wasteland on the recording device, at the game's scale.
class WastelandSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path game = COGMIRE_GAME_DIR;
    if (!DecodeRed(game / "Terrains" / "Wasteland" / "heightmap.png", &map))
      GTEST_SKIP() << "generated Wasteland terrain absent";
    manager = std::make_unique<ResourceManager>(gpu.Device(), gpu.Context(), &os);
    const fs::path previous = fs::current_path();
    fs::current_path(game);
    manager->terrain = new Terrain(s, true, "Wasteland", 300, 300);
    fs::current_path(previous);
  }

  const Float3 s{3, 0.45f, 3};
  DecodedHeights map;
  RecordingGpu gpu;
  FakeOs os;
  std::unique_ptr<ResourceManager> manager;
};

TEST_F(WastelandSurface, QueryFollowsThePlaneOfEachTriangle) {
  const Terrain& terrain = *manager->terrain;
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
      const auto A = corner(i, j), B = corner(i, j + 1), C = corner(i + 1, j),
                 D = corner(i + 1, j + 1);
      const double expected = ux + uz <= 1
                                  ? A[1] + uz * (B[1] - A[1]) + ux * (C[1] - A[1])
                                  : D[1] + (1 - uz) * (C[1] - D[1]) + (1 - ux) * (B[1] - D[1]);
      const Vertex v = terrain.QuerySurface(float(x), 0, float(z));
      if (std::abs(v.position.y - expected) > 1e-3) {
        ++failures;
        ADD_FAILURE() << "at (" << x << ", " << z << "): " << v.position.y << " instead of "
                      << expected;
      }
    }
  }

  const Float3 outside[] = {{float(minX - 1), 0, 0},
                            {0, 0, float(minZ + spanZ + 0.01)},
                            {float(minX + spanX), 0, 0},
                            {1e9f, 0, 1e9f}};
  for (const Float3& p : outside) {
    const Vertex v = terrain.QuerySurface(p.x, p.y, p.z);
    EXPECT_EQ(terrain.SurfaceHeight(p.x, p.y, p.z), 0.0f);
    EXPECT_EQ(v.position, Float3{});
    EXPECT_EQ(v.normal, Float3{});
  }
}

// Across every 10th grid line from the centre (x or z = 0, ±30, ...), a hair
// either side: each side's ground, carried across the line along its own
// plane, meets the other side's.
TEST_F(WastelandSurface, NoStepAcrossGridLines) {
  const Terrain& terrain = *manager->terrain;
  const Mesh& grid = *terrain.heightmapMesh;
  const uint32_t N = map.width, half = N / 2;
  ASSERT_EQ(grid.vertices.size(), size_t(N) * N);
  // Height at `to` predicted from the answer at `from` and its plane's slope
  // along the axis that crosses the line.
  auto carried = [](const Vertex& from, float to, bool alongX) {
    const double slope = -(alongX ? from.normal.x : from.normal.z) / from.normal.y;
    return from.position.y + slope * (double(to) - (alongX ? from.position.x : from.position.z));
  };
  int failures = 0;
  for (const bool alongX : {true, false}) {
    for (uint32_t k = half % 10; k < N - 1 && failures < 10; k += 10) {
      if (k == 0) continue;  // the border has one side only
      const float line =
          alongX ? grid.vertices[k * N].position.x * s.x : grid.vertices[k].position.z * s.z;
      for (uint32_t q = 0; q < 4 * (N - 1) && failures < 10; ++q) {
        // On and between the lines that cross this one.
        const float other = (float(q) / 4 - float(half)) * (alongX ? s.z : s.x);
        const std::pair<float, float> sides[] = {
            {std::nextafter(line, -INFINITY), std::nextafter(line, INFINITY)},
            {line - 1e-5f, line + 1e-5f}};
        for (const auto& [before, after] : sides) {
          const Vertex a = alongX ? terrain.QuerySurface(before, 0, other)
                                  : terrain.QuerySurface(other, 0, before);
          const Vertex b = alongX ? terrain.QuerySurface(after, 0, other)
                                  : terrain.QuerySurface(other, 0, after);
          const double stepForward = std::abs(b.position.y - carried(a, after, alongX));
          const double stepBack = std::abs(a.position.y - carried(b, before, alongX));
          if (a.normal.y > 0 && b.normal.y > 0 && stepForward < 1e-3 && stepBack < 1e-3) continue;
          ++failures;
          ADD_FAILURE() << (alongX ? "x" : "z") << " = " << line << ", " << (alongX ? "z" : "x")
                        << " = " << other << ": " << a.position.y << " before the line, "
                        << b.position.y << " after it";
        }
      }
    }
  }
}

}  // namespace
