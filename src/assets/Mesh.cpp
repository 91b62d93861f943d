// Meshes: the choice of reader, triangle assembly with per-triangle tangents,
// and the two immutable GPU buffers. Readers only append vertices and call
// AddTriangle, which is where every face index is checked.
#include "assets/Mesh.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>

#include "assets/GpuVertexOrder.h"
#include "gameplay/ResourceManager.h"
#include "platform/Fatal.h"

namespace {

std::string LowerCaseExtension(const std::string& filename) {
  std::string extension = filename.substr(filename.length() - 4);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

void ViewBounds::Grow(const Float3& p) {
  if (!valid) {
    min = max = p;
    valid = true;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

float ViewBounds::FarthestCorner() const {
  if (!valid) return -1;
  const float x = std::max(std::fabs(min.x), std::fabs(max.x));
  const float y = std::max(std::fabs(min.y), std::fabs(max.y));
  const float z = std::max(std::fabs(min.z), std::fabs(max.z));
  return std::sqrt(x * x + y * y + z * z);
}

ViewBounds BoundsOfVertices(const std::vector<Vertex>& vertices) {
  ViewBounds bounds;
  for (const Vertex& vertex : vertices) {
    if (!IsFinite(vertex.position)) return ViewBounds{};
    bounds.Grow(vertex.position);
  }
  return bounds;
}

Mesh::Mesh(bool fromHeightmap, Float3 scale, const std::string& filename) {
  if (fromHeightmap)
    BuildFromHeightmap(scale, filename);
  else
    LoadFromFile(filename);
  CreateBuffers();
}

Mesh::~Mesh() {
  SafeRelease(vertexBuffer);
  SafeRelease(indexBuffer);
}

void Mesh::LoadFromFile(const std::string& filename) {
  COGMIRE_ASSERT(filename.length() >= 4, "", "Mesh", 49);
  const std::string extension = LowerCaseExtension(filename);
  // A model too big to hold in memory is treated like a missing one.
  try {
    if (extension == ".obj")
      LoadObj(*this, filename);
    else if (extension == ".ply")
      LoadPly(*this, filename);
  } catch (const std::bad_alloc&) {
    vertices = {};
    indices = {};
  }
}

void Mesh::ReserveWithinBudget(uint64_t vertexCount, uint64_t indexCount, uint64_t heldBeside) {
  // Counts come from files of at most 256 MiB, so the products cannot wrap.
  const uint64_t bytes = vertexCount * sizeof(Vertex) + indexCount * sizeof(uint32_t) + heldBeside;
  if (bytes > kMaxMeshBytes)
    LoadError(std::to_string(vertexCount) + " vertices and " + std::to_string(indexCount) +
              " indices need " + std::to_string(bytes) + " bytes, more than the " +
              std::to_string(kMaxMeshBytes) + " a mesh may have");
  vertices.reserve(size_t(vertexCount));
  indices.reserve(size_t(indexCount));
}

void Mesh::LoadError(const std::string& reason) const {
  const std::string line = sourceLine > 0 ? ", line " + std::to_string(sourceLine) : "";
  FatalLoadError(sourceFile + line + ": " + reason);
}

void Mesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);

  for (const uint32_t index : {c, b, a}) {
    if (index >= vertices.size())
      LoadError("vertex index " + std::to_string(index) + " is out of range (" +
                std::to_string(vertices.size()) + " vertices)");
  }

  Vertex& va = vertices[a];
  Vertex& vb = vertices[b];
  Vertex& vc = vertices[c];
  Float3 t, s;
  if (!TriangleDirections(va, vb, vc, &t, &s)) return;
  for (Vertex* v : {&va, &vb, &vc}) {
    v->tangent = Normalize(t);
    v->binormal = Normalize(s);
  }
}

bool Mesh::TriangleDirections(const Vertex& va, const Vertex& vb, const Vertex& vc, Float3* t,
                              Float3* s) {
  const Float3 e1 = vb.position - va.position;
  const Float3 e2 = vc.position - va.position;
  const float du1 = vb.uv.x - va.uv.x, dv1 = vb.uv.y - va.uv.y;
  const float du2 = vc.uv.x - va.uv.x, dv2 = vc.uv.y - va.uv.y;
  const float r = 1.0f / (du1 * dv2 - du2 * dv1);
  *s = r * (dv2 * e1 - dv1 * e2);  // towards increasing u
  *t = r * (du1 * e2 - du2 * e1);  // towards increasing v
  // Texture coordinates without area give no direction: the vertices keep
  // what they held rather than infinities in the buffer.
  return IsFinite(*s) && IsFinite(*t);
}

void Mesh::CreateBuffers() {
  GpuDevice* device = resources->device;
  // Made once in the game; a second call must not leak the first pair.
  SafeRelease(vertexBuffer);
  SafeRelease(indexBuffer);

  // The device takes 32-bit sizes: one that does not fit must never reach it
  // wrapped, or draws would read past the buffer.
  const uint64_t vertexBytes = uint64_t(sizeof(Vertex)) * vertices.size();
  const uint64_t indexBytes = uint64_t(sizeof(uint32_t)) * indices.size();
  if (vertexBytes + indexBytes > kMaxMeshBytes)
    LoadError("the mesh's buffers need " + std::to_string(vertexBytes + indexBytes) +
              " bytes, more than the " + std::to_string(kMaxMeshBytes) + " a mesh may have");
  static_assert(kMaxMeshBytes <= UINT32_MAX);

  // An empty list makes its creation fail, which leaves that buffer null. A
  // device out of memory leaves the mesh as if its file were missing.
  try {
    // The GPU copy may number the vertices differently: the same triangles in
    // the same order, each shaded fewer times (GpuVertexOrder).
    // A grid built ahead brought its numbering along.
    const std::vector<uint32_t> numbers = numbersAhead.size() == vertices.size()
                                              ? std::move(numbersAhead)
                                              : GpuVertexOrder(indices, vertices.size());
    numbersAhead = {};
    const BufferDesc vertexDesc{
        uint32_t(vertexBytes), Usage::Immutable, BindFlag::VertexBuffer, 0, 0, 0};
    if (numbers.empty()) {
      const SubresourceData vertexData{vertices.data(), 0, 0};
      device->CreateBuffer(vertexDesc, &vertexData, &vertexBuffer);
    } else {
      std::vector<Vertex> renumbered(vertices.size());
      for (size_t v = 0; v < vertices.size(); ++v) renumbered[numbers[v]] = vertices[v];
      const SubresourceData vertexData{renumbered.data(), 0, 0};
      device->CreateBuffer(vertexDesc, &vertexData, &vertexBuffer);
    }

    const BufferDesc indexDesc{
        uint32_t(indexBytes), Usage::Immutable, BindFlag::IndexBuffer, 0, 0, 0};
    if (numbers.empty()) {
      const SubresourceData indexData{indices.data(), 0, 0};
      device->CreateBuffer(indexDesc, &indexData, &indexBuffer);
    } else {
      std::vector<uint32_t> renumbered(indices.size());
      for (size_t i = 0; i < indices.size(); ++i) renumbered[i] = numbers[indices[i]];
      const SubresourceData indexData{renumbered.data(), 0, 0};
      device->CreateBuffer(indexDesc, &indexData, &indexBuffer);
    }
  } catch (const std::bad_alloc&) {
    SafeRelease(vertexBuffer);
    SafeRelease(indexBuffer);
    vertices = {};
    indices = {};
  }

  radius = 0;
  for (const Vertex& v : vertices) radius = std::max(radius, Length(v.position));
  bounds = BoundsOfVertices(vertices);
}

void Mesh::Draw() const {
  GpuContext* context = resources->context;
  context->IASetVertexBuffers(0, vertexBuffer, sizeof(Vertex), 0);
  context->IASetIndexBuffer(indexBuffer, Format::R32_UInt, 0);
  context->DrawIndexed(uint32_t(indices.size()), 0, 0);
}
