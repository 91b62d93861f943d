// What the GL backend may skip without changing a pixel: a draw whose mesh
// bounds lie wholly outside one side plane of the view volume, and the parts
// of a very large index buffer (the terrain) that lie outside it. The bounds
// come from the 72-byte game vertex (position first); the transform is the
// one every game vertex shader applies, p * world * view * projection, read
// from the object constant block (three transposed matrices).
//
// NOTE: the rasterizer clamps depth instead of clipping it, so the near and far
// planes cut nothing away; only the four side planes may cull.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GlBox {
  float min[3] = {0, 0, 0};
  float max[3] = {0, 0, 0};
  bool valid = false;
};

// Row-vector clip transform: clip = (x, y, z, 1) * m, m[row][col].
struct GlClipTransform {
  float m[4][4] = {};
};

constexpr uint32_t kGameVertexStride = 72;
constexpr size_t kObjectConstantBytes = 192;

// Bounds of the positions of 72-byte vertices; invalid when there are none.
GlBox BoxOfGameVertices(const void* vertices, size_t byteCount);

// world * view * projection from the object constant block's 192 bytes.
GlClipTransform ClipTransformOfObjectConstants(const void* constants);

// True when every point of the box lies beyond one side plane of the view
// volume (x > w, x < -w, y > w or y < -w), with a margin for rounding.
bool BoxOutsideView(const GlBox& box, const GlClipTransform& clip);

// A large index range cut into runs of consecutive triangles, each with its
// bounds; drawing the visible runs in order draws exactly the triangles a
// whole draw would show, in the same order.
class GlIndexChunks {
 public:
  static constexpr uint32_t kTrianglesPerChunk = 128;

  // indices: the whole index buffer (32-bit); positions: 3 floats per vertex.
  void Build(const uint32_t* indices, uint32_t startIndex, uint32_t indexCount, int32_t baseVertex,
             const float* positions, size_t vertexCount);

  // The visible runs in index order, neighbours merged: first index and
  // index count of each (both vectors are cleared first). A chunk with an
  // index beyond the positions has no bounds and always counts as visible.
  void VisibleRuns(const GlClipTransform& clip, std::vector<uint32_t>* firsts,
                   std::vector<uint32_t>* counts) const;

  bool Built() const { return built; }
  // The most runs VisibleRuns can give.
  size_t MostRuns() const { return chunks.size(); }
  uint32_t startIndex = 0, indexCount = 0;
  int32_t baseVertex = 0;

 private:
  struct Chunk {
    GlBox box;
    uint32_t first, count;
  };
  std::vector<Chunk> chunks;
  bool built = false;
};
