// An indexed triangle list kept twice: CPU lists of 72-byte vertices and
// 32-bit indices (the ground query and the radius read them), and two
// immutable GPU buffers made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Gpu.h"
#include "platform/ImageFiles.h"
#include "platform/Math.h"

struct Vertex {
  Float3 position;
  Float4 color;
  Float2 uv;
  Float3 normal;
  Float3 tangent;
  Float3 binormal;
};
static_assert(sizeof(Vertex) == 72);
static_assert(offsetof(Vertex, position) == 0);
static_assert(offsetof(Vertex, color) == 12);
static_assert(offsetof(Vertex, uv) == 28);
static_assert(offsetof(Vertex, normal) == 36);
static_assert(offsetof(Vertex, tangent) == 48);
static_assert(offsetof(Vertex, binormal) == 60);

// The box around vertex positions, as the view culling tests it.
struct ViewBounds {
  Float3 min, max;
  bool valid = false;
  // The first point makes the box valid.
  void Grow(const Float3& p);
  // The distance from the origin to the box's farthest corner; -1 when invalid.
  float FarthestCorner() const;
};

// Bounds of the vertex positions; invalid when there are none or one is not finite.
ViewBounds BoundsOfVertices(const std::vector<Vertex>& vertices);

// The most a mesh may take in its vertex and index buffers together, 384 MiB:
// exactly the largest heightmap grid (2048 x 2048 vertices, 2047 x 2047 cells
// of two triangles). The lists are held once on the CPU and once more by the
// driver, so this keeps the largest mesh's share of the process near 1 GB.
// A heightmap grid also keeps its positions alone for the ground query, 12
// bytes a vertex more (48 MiB at the largest side).
// Both buffers also stay far below the device's 32-bit byte sizes.
constexpr uint64_t kMaxMeshBytes = 384ull << 20;
// The largest heightmap side: 2048 gives 64 times the shipped 256 x 256
// ground, whose grid fits kMaxMeshBytes and starts in a few seconds even on
// a software renderer. A larger image gives the grid of a missing heightmap.
constexpr uint32_t kMaxHeightmapSide = 2048;
// A heightmap larger than the grid may be is refused on its header, before a
// pixel of it is decoded.
constexpr ImageLimits kHeightmapImageLimits{.maxSide = kMaxHeightmapSide};
static_assert(uint64_t(kMaxHeightmapSide) * kMaxHeightmapSide * 72 +
                  uint64_t(kMaxHeightmapSide - 1) * (kMaxHeightmapSide - 1) * 6 * 4 <=
              kMaxMeshBytes);

class Mesh {
 public:
  // Reads a model file (or, with fromHeightmap, builds the heightmap grid),
  // then makes the GPU buffers on the resource manager's device.
  Mesh(bool fromHeightmap, Float3 scale, const std::string& filename);
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  void LoadFromFile(const std::string& filename);
  void BuildFromHeightmap(Float3 scale, const std::string& path);
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
  // Reserves room for what a reader is about to append, after checking it,
  // with what the reader holds beside it, against kMaxMeshBytes in 64 bits; a
  // fatal load error when it does not fit.
  void ReserveWithinBudget(uint64_t vertexCount, uint64_t indexCount, uint64_t heldBeside = 0);
  // Ends the program with a load error naming the file and the current line.
  [[noreturn]] void LoadError(const std::string& reason) const;
  void CreateBuffers();
  void Draw() const;
  // The lists of the heightmap grid of these first-channel heights (width x
  // height, column i of row j at [j * width + i]) at this scale, with their
  // GPU numbering: all a grid's load works out but the device's part. Needs no
  // device; sizes up to kMaxHeightmapSide a side.
  static std::unique_ptr<Mesh> GridLists(const std::vector<float>& heights, uint32_t width,
                                         uint32_t height, Float3 scale);
  // The triangle's directions of increasing v (t) and u (s), not normalized;
  // false when its texture coordinates have no area and give none.
  static bool TriangleDirections(const Vertex& a, const Vertex& b, const Vertex& c, Float3* t,
                                 Float3* s);

  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  GpuBuffer* vertexBuffer = nullptr;
  GpuBuffer* indexBuffer = nullptr;
  float radius = 0;
  Float3 halfExtent;
  // The vertices' bounds as CreateBuffers found them: what the view culling
  // tests against each draw.
  ViewBounds bounds;
  Texture2DDesc heightmapDesc{0, 0, 0, 0, Format::Unknown, {0, 0}, Usage::Default, 0, 0, 0};
  // A heightmap grid's vertex positions alone, in vertex order, as the grid
  // was built: the ground query reads four corners each call, and these lie
  // on half the cache lines whole vertices take. Empty for other meshes.
  std::vector<Float3> gridPositions;

  // The file being read, for fatal-error reports (name and current line).
  std::string sourceFile;
  int sourceLine = 0;

 private:
  Mesh() = default;  // lists only, for GridLists
  void BuildGrid(Float3 scale, const std::string& path);
  // The grid's lists from its heights; the size is heightmapDesc's.
  void BuildGridLists(const std::vector<float>& heights, Float3 scale);
  // Moves in the lists built ahead from these very heights; false when there are none.
  bool TakeGridBuiltAhead(const std::string& path, Float3 scale, const std::vector<float>& heights);
  void AddGridTriangles();

  // The GPU numbering worked out with lists built ahead; CreateBuffers takes it.
  std::vector<uint32_t> numbersAhead;
};

// The model readers: append vertices to the mesh and add its triangles.
void LoadPly(Mesh& mesh, const std::string& filename);
void LoadObj(Mesh& mesh, const std::string& filename);
