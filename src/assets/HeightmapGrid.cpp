// The heightmap grid. BuildFromHeightmap turns the first channel of an image
// into a centred grid of vertices, W columns by H rows, with the vertex of
// grid point (i, j) at index i*H + j and smoothed normals (the ground query
// over it is scene/TerrainSurface.cpp).
//
// W and H are kept apart everywhere, so a non-square image gives a consistent
// grid as well. The lists may come from a GridBuildAhead, built on a worker
// from the very heights the load reads back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "assets/GpuVertexOrder.h"
#include "assets/GridBuildAhead.h"
#include "assets/Mesh.h"
#include "assets/TextureLoader.h"
#include "gameplay/ResourceManager.h"

namespace {

// First-channel values, column i of row j at [j * width + i].
struct Heights {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<float> red;
};

// Copies the texture into a CPU-readable twin and reads its first channel,
// row by row at the pitch the mapping reports. False when no pixels come back.
bool ReadBackHeights(GpuTexture2D* texture, const Texture2DDesc& desc, Heights* out) {
  GpuDevice* device = resources->device;
  GpuContext* context = resources->context;

  Texture2DDesc stagingDesc = desc;
  stagingDesc.usage = Usage::Staging;
  stagingDesc.bindFlags = 0;
  stagingDesc.cpuAccessFlags = CpuAccess::Read;
  stagingDesc.miscFlags = 0;
  GpuTexture2D* staging = nullptr;
  if (!device->CreateTexture2D(stagingDesc, nullptr, &staging)) return false;

  context->CopyResource(staging, texture);
  MappedSubresource mapped;
  const uint64_t rowBytes = uint64_t(desc.width) * 4;
  bool ok = context->Map(staging, 0, MapType::Read, &mapped);
  if (ok && (mapped.data == nullptr || mapped.rowPitch < rowBytes)) {
    context->Unmap(staging, 0);
    ok = false;
  }
  if (ok) {
    out->width = desc.width;
    out->height = desc.height;
    out->red.resize(size_t(desc.width) * desc.height);
    const auto* bytes = static_cast<const uint8_t*>(mapped.data);
    for (uint32_t row = 0; row < desc.height; ++row) {
      const uint8_t* pixel = bytes + uint64_t(row) * mapped.rowPitch;
      float* dest = out->red.data() + size_t(row) * desc.width;
      for (uint32_t column = 0; column < desc.width; ++column)
        dest[column] = float(pixel[4 * column]);
    }
    context->Unmap(staging, 0);
  }
  staging->Release();
  return ok;
}

// Loads the image and reads it back; the texture and view made for the read-back
// are released here. Leaves desc zero when the image cannot be used.
bool LoadHeights(const std::string& path, Texture2DDesc* desc, Heights* out) {
  GpuShaderResourceView* view = nullptr;
  GpuTexture2D* texture = nullptr;
  LoadTextureWith(resources->device, resources->context, &view, &texture, path,
                  kHeightmapImageLimits);
  bool ok = false;
  if (texture) {
    *desc = texture->Desc();
    // Only four-byte pixels read back as RGBA8 rows.
    ok = FormatRowBytes(desc->format, 1) == 4 && !IsBlockCompressed(desc->format) &&
         ReadBackHeights(texture, *desc, out);
  }
  SafeRelease(texture);
  SafeRelease(view);
  if (!ok) *desc = Texture2DDesc{0, 0, 0, 0, Format::Unknown, {0, 0}, Usage::Default, 0, 0, 0};
  return ok;
}

// Positions as lighting sees them: the height scale divided by 5.
Float3 LightingPosition(const Vertex& v, Float3 scale) {
  return {v.position.x * scale.x, v.position.y * scale.y / 5.0f, v.position.z * scale.z};
}

}  // namespace

void Mesh::BuildFromHeightmap(Float3 scale, const std::string& path) {
  // A grid too big to hold is the grid of a missing heightmap.
  try {
    BuildGrid(scale, path);
  } catch (const std::bad_alloc&) {
    vertices = {};
    indices = {};
    gridPositions = {};
    numbersAhead = {};
    heightmapDesc = Texture2DDesc{0, 0, 0, 0, Format::Unknown, {0, 0}, Usage::Default, 0, 0, 0};
  }
}

void Mesh::BuildGrid(Float3 scale, const std::string& path) {
  Heights heights;
  if (!LoadHeights(path, &heightmapDesc, &heights)) return;
  if (TakeGridBuiltAhead(path, scale, heights.red)) return;
  BuildGridLists(heights.red, scale);
}

std::unique_ptr<Mesh> Mesh::GridLists(const std::vector<float>& heights, uint32_t width,
                                      uint32_t height, Float3 scale) {
  std::unique_ptr<Mesh> grid(new Mesh());
  grid->heightmapDesc.width = width;
  grid->heightmapDesc.height = height;
  grid->BuildGridLists(heights, scale);
  grid->numbersAhead = GpuVertexOrder(grid->indices, grid->vertices.size());
  return grid;
}

bool Mesh::TakeGridBuiltAhead(const std::string& path, Float3 scale,
                              const std::vector<float>& heights) {
  if (!resources || !resources->gridAhead) return false;
  const std::unique_ptr<Mesh> built =
      resources->gridAhead->Take(path, scale, heights, heightmapDesc.width, heightmapDesc.height);
  if (!built) return false;
  vertices = std::move(built->vertices);
  indices = std::move(built->indices);
  gridPositions = std::move(built->gridPositions);
  halfExtent = built->halfExtent;
  numbersAhead = std::move(built->numbersAhead);
  return true;
}

void Mesh::BuildGridLists(const std::vector<float>& heights, Float3 scale) {
  const uint32_t W = heightmapDesc.width;
  const uint32_t H = heightmapDesc.height;

  // Grid point (i, j) becomes vertex i*H + j. The side limit keeps the
  // largest grid within a mesh's budget.
  const uint64_t cells = W >= 2 && H >= 2 ? uint64_t(W - 1) * (H - 1) : 0;
  ReserveWithinBudget(uint64_t(W) * H, cells * 6);
  for (uint32_t i = 0; i < W; ++i) {
    for (uint32_t j = 0; j < H; ++j) {
      Vertex v{};
      v.position = {float(i), heights[size_t(j) * W + i], float(j)};
      v.color = {1, 1, 1, 1};
      v.uv = {float(i) / float(W), float(j) / float(H)};
      vertices.push_back(v);
    }
  }

  AddGridTriangles();

  // Normals are gathered over the diagonal b-c.
  for (uint32_t j = 0; j + 1 < H; ++j) {
    for (uint32_t i = 0; i + 1 < W; ++i) {
      const uint32_t a = i * H + j, b = i * H + j + 1;
      const uint32_t c = (i + 1) * H + j, d = (i + 1) * H + j + 1;
      const Float3 qa = LightingPosition(vertices[a], scale),
                   qb = LightingPosition(vertices[b], scale);
      const Float3 qc = LightingPosition(vertices[c], scale),
                   qd = LightingPosition(vertices[d], scale);
      const Float3 g1 = Normalize(Cross(qb - qa, qc - qa));
      const Float3 g2 = Normalize(Cross(qd - qb, qc - qb));
      vertices[a].normal += g1;
      vertices[b].normal += g1 + g2;
      vertices[c].normal += g1 + g2;
      vertices[d].normal += g2;
    }
  }

  halfExtent = {float(W / 2), 0, float(H / 2)};
  for (Vertex& v : vertices) {
    v.normal = Normalize(v.normal);
    v.position -= halfExtent;
  }
  gridPositions.reserve(vertices.size());
  for (const Vertex& v : vertices) gridPositions.push_back(v.position);
}

// The cells' triangles (a, d, c) and (d, a, b), sharing the diagonal a-d, cell
// by cell as AddTriangle would add them, with the tangents AddTriangle would
// leave: a vertex keeps those of the last triangle that gave it any. The
// triangles are walked backwards and each vertex takes the first it meets,
// so only about one triangle per vertex is worked out, and each vertex's
// directions are normalized once.
// Every index is in range by construction.
void Mesh::AddGridTriangles() {
  const uint32_t W = heightmapDesc.width, H = heightmapDesc.height;
  if (W < 2 || H < 2) return;
  const size_t cells = size_t(W - 1) * (H - 1);
  indices.resize(cells * 6);
  std::vector<bool> decided(vertices.size(), false);
  for (size_t cell = cells; cell-- > 0;) {
    const uint32_t j = uint32_t(cell / (W - 1)), i = uint32_t(cell % (W - 1));
    const uint32_t a = i * H + j, b = i * H + j + 1;
    const uint32_t c = (i + 1) * H + j, d = (i + 1) * H + j + 1;
    const uint32_t triangles[2][3] = {{a, d, c}, {d, a, b}};
    std::copy(&triangles[0][0], &triangles[0][0] + 6, indices.begin() + ptrdiff_t(cell * 6));
    for (int k = 1; k >= 0; --k) {
      const uint32_t* corner = triangles[k];
      if (decided[corner[0]] && decided[corner[1]] && decided[corner[2]]) continue;
      Float3 t, s;
      if (!TriangleDirections(vertices[corner[0]], vertices[corner[1]], vertices[corner[2]], &t,
                              &s))
        continue;
      for (int n = 0; n < 3; ++n) {
        if (decided[corner[n]]) continue;
        decided[corner[n]] = true;
        vertices[corner[n]].tangent = Normalize(t);
        vertices[corner[n]].binormal = Normalize(s);
      }
    }
  }
}
