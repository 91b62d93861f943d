// An indexed triangle list kept twice: CPU lists of 72-byte vertices and
// 32-bit indices (the ground query and the radius read them), and two
// immutable GPU buffers made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Gpu.h"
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
  void CreateBuffers();
  void Draw() const;

  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  GpuBuffer* vertexBuffer = nullptr;
  GpuBuffer* indexBuffer = nullptr;
  float radius = 0;
  Float3 halfExtent;
  Texture2DDesc heightmapDesc{0, 0, 0, 0, Format::Unknown, {0, 0}, Usage::Default, 0, 0, 0};

  // The file being read, for fatal-error reports (name and current line).
  std::string sourceFile;
  int sourceLine = 0;
};

// The model readers: append vertices to the mesh and add its triangles.
void LoadPly(Mesh& mesh, const std::string& filename);
void LoadObj(Mesh& mesh, const std::string& filename);
