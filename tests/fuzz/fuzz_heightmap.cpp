// Feeds arbitrary bytes as the terrain's heightmap image through the grid
// builder on the recording device, then asks the ground query about points
// inside the grid, on and a hair beside its lines, on its edges and outside
// it. Off the grid the answer must be the zero record; on it, a finite height
// between the lowest and highest corner and a unit normal facing up.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/Fatal.h"
#include "platform/RecordingGpu.h"
#include "scene/Terrain.h"

namespace {

constexpr Float3 kScale{3.0f, 0.45f, 3.0f};  // the game's terrain
// Bigger grids only cost memory and time: the reader's own limits are fuzzed
// by the image targets.
constexpr uint64_t kMaxPixels = 1u << 20;

RecordingGpu gpu;
FakeOs os;

// The builder reads a file, so each input goes through a scratch file. The
// working directory stays as it is: libFuzzer writes its corpus relative to it.
std::string ScratchPath() { return FuzzScratchFile("heightmap.png"); }

// One terrain for the whole run (its registry names may exist only once; its
// folder does not exist); each input's grid is lent to it for the queries.
Terrain* SharedTerrain() {
  static Terrain* terrain = [] {
    GpuDevice* device = nullptr;
    GpuContext* context = nullptr;
    uint32_t level = 0;
    gpu.CreateDevice(&device, &context, &level);
    new ResourceManager(device, context, &os);
    return new Terrain(kScale, true, "Fuzz", 300, 300);
  }();
  return terrain;
}

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// The width and height of the PNG header chunk (which libpng insists comes first).
bool SmallEnoughPng(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 24) return false;
  for (int i = 0; i < 8; ++i)
    if (data[i] != kSignature[i]) return false;
  const uint64_t width = BigEndian32(data + 16), height = BigEndian32(data + 20);
  return width * height <= kMaxPixels;
}

// Mutations almost always break a chunk's checksum, and libpng rejects such a
// file before any pixel reaches the grid; recompute every complete chunk's CRC.
std::vector<uint8_t> WithChunkChecksums(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const uint64_t length = BigEndian32(&bytes[at]);
    if (length > bytes.size() - at - 12) break;
    const uint32_t crc = uint32_t(crc32(0, &bytes[at + 4], uInt(length + 4)));
    uint8_t* out = &bytes[at + 8 + length];
    out[0] = uint8_t(crc >> 24), out[1] = uint8_t(crc >> 16), out[2] = uint8_t(crc >> 8),
    out[3] = uint8_t(crc);
    at += 12 + length;
  }
  return bytes;
}

bool IsZeroRecord(const Vertex& v) {
  const float* fields = &v.position.x;
  for (size_t i = 0; i < sizeof(Vertex) / sizeof(float); ++i)
    if (fields[i] != 0.0f) return false;
  return true;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Lowest and highest corner height of the cell under grid point (i, j) onwards.
void CellHeights(const Mesh& grid, uint32_t i, uint32_t j, float* low, float* high) {
  const uint32_t H = grid.heightmapDesc.height;
  *low = INFINITY, *high = -INFINITY;
  for (uint32_t di = 0; di < 2; ++di) {
    for (uint32_t dj = 0; dj < 2; ++dj) {
      const float y = grid.vertices[size_t(i + di) * H + j + dj].position.y * kScale.y;
      *low = std::fmin(*low, y), *high = std::fmax(*high, y);
    }
  }
}

// The query at world point (x, z).
void QueryAt(const Terrain& terrain, const Mesh& grid, float x, float z) {
  const Vertex answer = terrain.QuerySurface(x, 123.0f, z);
  const uint32_t W = grid.heightmapDesc.width, H = grid.heightmapDesc.height;
  const float cx = std::floor(x / kScale.x + grid.halfExtent.x);
  const float cz = std::floor(z / kScale.z + grid.halfExtent.z);
  const bool onGrid = cx >= 0 && cz >= 0 && cx < float(W) - 1 && cz < float(H) - 1;
  if (!onGrid) {
    Check(IsZeroRecord(answer));
    return;
  }
  const uint32_t i = uint32_t(cx), j = uint32_t(cz);
  float low = 0, high = 0;
  CellHeights(grid, i, j, &low, &high);
  // A point a hair outside this cell stands on a neighbour, whose ground may
  // rise over that hair at the steepest slope a grid can have.
  const float x0 = grid.vertices[size_t(i) * H].position.x * kScale.x;
  const float x1 = grid.vertices[size_t(i + 1) * H].position.x * kScale.x;
  const float z0 = grid.vertices[j].position.z * kScale.z;
  const float z1 = grid.vertices[j + 1].position.z * kScale.z;
  const float outside =
      std::fmax(0.0f, std::fmax(x0 - x, x - x1)) + std::fmax(0.0f, std::fmax(z0 - z, z - z1));
  const float steepest = 255.0f * kScale.y / std::fmin(kScale.x, kScale.z);
  const float slack = 1e-3f * (1.0f + std::fabs(high)) + steepest * outside;
  Check(std::isfinite(answer.position.y));
  Check(answer.position.y >= low - slack && answer.position.y <= high + slack);
  Check(answer.position.x == x && answer.position.z == z);
  const Float3 n = answer.normal;
  Check(std::fabs(n.x * n.x + n.y * n.y + n.z * n.z - 1.0f) < 1e-3f);
  Check(n.y > 0.0f);
}

// Grid coordinates (gx, gz) to the world point the query is asked about.
void Query(const Terrain& terrain, const Mesh& grid, float gx, float gz) {
  QueryAt(terrain, grid, (gx - grid.halfExtent.x) * kScale.x, (gz - grid.halfExtent.z) * kScale.z);
}

// A hair either side of the lines through grid point (gx, gz), where float
// grid coordinates round onto the line.
void QueryBeside(const Terrain& terrain, const Mesh& grid, float gx, float gz) {
  const float x = (gx - grid.halfExtent.x) * kScale.x, z = (gz - grid.halfExtent.z) * kScale.z;
  for (const float dx : {-1e-5f, 0.0f, 1e-5f}) {
    for (const float dz : {-1e-5f, 0.0f, 1e-5f}) QueryAt(terrain, grid, x + dx, z + dz);
  }
  QueryAt(terrain, grid, std::nextafter(x, -INFINITY), std::nextafter(z, -INFINITY));
  QueryAt(terrain, grid, std::nextafter(x, INFINITY), std::nextafter(z, INFINITY));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Terrain* terrain = SharedTerrain();
  if (!SmallEnoughPng(data, size)) return 0;
  static const std::string path = ScratchPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  const std::vector<uint8_t> png = WithChunkChecksums(data, size);
  std::fwrite(png.data(), 1, png.size(), file);
  std::fclose(file);
  try {
    Mesh grid(true, kScale, path);
    const uint32_t W = grid.heightmapDesc.width, H = grid.heightmapDesc.height;
    Check(grid.vertices.size() == size_t(W) * H);
    for (const uint32_t index : grid.indices) Check(index < grid.vertices.size());
    terrain->heightmapMesh = &grid;
    const float w = float(W), h = float(H);
    const float points[][2] = {
        {0, 0},        {0.5f, 0.5f},     {w / 2, h / 2},      {w - 1.5f, h - 1.5f},
        {w - 1, 0.5f}, {0.5f, h - 1},    {w - 1.001f, 0.25f}, {-0.001f, 0.5f},
        {0.5f, -1},    {w + 3, h / 2},   {w / 3, h * 0.7f},   {1e9f, 1e9f},
        {NAN, 0.5f},   {0.5f, INFINITY},
    };
    for (const auto& p : points) Query(*terrain, grid, p[0], p[1]);
    const float lines[][2] = {{std::floor(w / 2), std::floor(h / 2)},
                              {1, std::floor(h / 3)},
                              {w - 2, h - 2},
                              {0, std::floor(h / 2)},
                              {std::floor(w / 2) + 0.5f, 1}};
    for (const auto& p : lines) QueryBeside(*terrain, grid, p[0], p[1]);
    terrain->heightmapMesh = nullptr;
  } catch (const FatalError&) {
  }
  gpu.Clear();  // the log would otherwise grow with every input
  return 0;
}
