// Bounds of game vertices, the clip transform of the object constants, the
// side-plane test and the chunked index ranges of very large meshes.
#include "platform/GlCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A stored-transposed row-vector matrix: memory holds column after column.
void ReadTransposed(const uint8_t* bytes, float out[4][4]) {
  float stored[16];
  // Copying the bytes out first means the source needs no float alignment.
  std::memcpy(stored, bytes, sizeof stored);
  // Element [1][2] comes from stored[2 * 4 + 1], the tenth float.
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) out[row][col] = stored[col * 4 + row];
}

void Multiply(const float a[4][4], const float b[4][4], float out[4][4]) {
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[row][k] * b[k][col];
      out[row][col] = sum;
    }
}

// The first point sets both corners, because the zeros of an empty box would otherwise pull the
// origin into the bounds.
void Grow(GlBox* box, const float* p) {
  if (!box->valid) {
    for (int i = 0; i < 3; ++i) box->min[i] = box->max[i] = p[i];
    box->valid = true;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    box->min[i] = std::min(box->min[i], p[i]);
    box->max[i] = std::max(box->max[i], p[i]);
  }
}

// The smallest value over the box of the linear function
// f(p) = sign * clip.x_or_y(p) - clip.w(p), and the size of its terms.
bool BeyondPlane(const GlBox& box, const GlClipTransform& clip, int axis, float sign) {
  float coefficient[4];
  // A linear function of (x, y, z, 1) has one coefficient per matrix row, so the plane can be
  // tested without transforming the eight corners.
  for (int row = 0; row < 4; ++row) coefficient[row] = sign * clip.m[row][axis] - clip.m[row][3];
  float lowest = coefficient[3], magnitude = std::fabs(coefficient[3]);
  for (int i = 0; i < 3; ++i) {
    const float center = 0.5f * (box.min[i] + box.max[i]);
    const float extent = 0.5f * (box.max[i] - box.min[i]);
    // The minimum over an interval is the value at its centre minus |coefficient| times its half
    // size. With an identity matrix, axis 0, sign 1 and x from 2 to 4, the coefficients are 1, 0,
    // 0, -1 and lowest is -1 + 3 - 1 = 1: even the nearest point is beyond the plane.
    lowest += coefficient[i] * center - std::fabs(coefficient[i]) * extent;
    magnitude += std::fabs(coefficient[i] * center) + std::fabs(coefficient[i]) * extent;
  }
  // NOTE: the shader's float arithmetic differs from this one in the last
  // bits; a box that only grazes a plane is kept.
  return lowest > 1e-4f * magnitude + 1e-6f;
}

}  // namespace

GlBox BoxOfGameVertices(const void* vertices, size_t byteCount) {
  GlBox box;
  const auto* bytes = static_cast<const uint8_t*>(vertices);
  // A trailing partial vertex is ignored: 150 bytes give the vertices at 0 and 72.
  for (size_t at = 0; at + kGameVertexStride <= byteCount; at += kGameVertexStride) {
    float p[3];
    std::memcpy(p, bytes + at, sizeof p);
    // One non-finite position voids the whole box, so the mesh is not culled; a NaN passed to
    // std::min could be dropped unnoticed.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return GlBox{};
    Grow(&box, p);
  }
  return box;
}

GlClipTransform ClipTransformOfObjectConstants(const void* constants) {
  const auto* bytes = static_cast<const uint8_t*>(constants);
  float world[4][4], view[4][4], projection[4][4], worldView[4][4];
  ReadTransposed(bytes, world);
  ReadTransposed(bytes + 64, view);
  ReadTransposed(bytes + 128, projection);
  // Row vectors multiply from the left, so world has to come first in the product.
  Multiply(world, view, worldView);
  GlClipTransform clip;
  Multiply(worldView, projection, clip.m);
  return clip;
}

bool BoxOutsideView(const GlBox& box, const GlClipTransform& clip) {
  // Without bounds, or with a non-finite matrix, nothing can be proved outside, so the answer is
  // to draw.
  if (!box.valid) return false;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col)
      if (!std::isfinite(clip.m[row][col])) return false;
  // One plane must reject the whole box by itself; a box that is outside only by a combination of
  // planes is kept.
  return BeyondPlane(box, clip, 0, 1) || BeyondPlane(box, clip, 0, -1) ||
         BeyondPlane(box, clip, 1, 1) || BeyondPlane(box, clip, 1, -1);
}

void GlIndexChunks::Build(const uint32_t* indices, uint32_t start, uint32_t count, int32_t base,
                          const float* positions, size_t vertexCount) {
  startIndex = start;
  indexCount = count;
  baseVertex = base;
  chunks.clear();
  const uint32_t chunkIndices = kTrianglesPerChunk * 3;
  // Steps by 384 indices, so chunks end on triangle borders; a count of 1000 gives chunks of 384,
  // 384 and 232.
  for (uint32_t first = start; first < start + count; first += chunkIndices) {
    Chunk chunk{GlBox{}, first, std::min(chunkIndices, start + count - first)};
    bool inRange = true;
    for (uint32_t i = chunk.first; i < chunk.first + chunk.count && inRange; ++i) {
      // The sum is taken in 64 bits so that a negative base shows up as a negative vertex instead
      // of wrapping round.
      const int64_t vertex = int64_t(indices[i]) + base;
      inRange = vertex >= 0 && size_t(vertex) < vertexCount;
      if (inRange) Grow(&chunk.box, positions + size_t(vertex) * 3);
    }
    // Bounds gathered before the bad index cover only part of the chunk, so they are discarded.
    if (!inRange) chunk.box.valid = false;
    chunks.push_back(chunk);
  }
  built = true;
}

void GlIndexChunks::VisibleRuns(const GlClipTransform& clip, std::vector<uint32_t>* firsts,
                                std::vector<uint32_t>* counts) const {
  firsts->clear();
  counts->clear();
  for (const Chunk& chunk : chunks) {
    if (BoxOutsideView(chunk.box, clip)) continue;
    // Visible chunks at 0 and 384 become one run of 768 indices; a hidden chunk between two
    // visible ones leaves a gap and starts a new run.
    if (!firsts->empty() && firsts->back() + counts->back() == chunk.first) {
      counts->back() += chunk.count;
    } else {
      firsts->push_back(chunk.first);
      counts->push_back(chunk.count);
    }
  }
}
