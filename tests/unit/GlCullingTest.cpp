// The view-volume test of the GL backend's culling: boxes against the clip
// transform built from the object constant block, and the chunked index
// ranges of large meshes.
#include "platform/GlCulling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/Math.h"

namespace {

// The object block as the game fills it: world, view, projection, each stored transposed.
std::vector<uint8_t> ObjectBlock(Float3 position) {
  const Float4x4 matrices[3] = {
      MatrixTranslation(position),
      MatrixLookToLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}),
      MatrixPerspectiveFovLH(0.8f, 16.0f / 9.0f, 0.1f, 1000.0f),
  };
  std::vector<uint8_t> block(kObjectConstantBytes);
  for (int i = 0; i < 3; ++i) {
    const Float4x4 stored = MatrixTranspose(matrices[i]);
    std::memcpy(block.data() + 64 * i, stored.m, 64);
  }
  return block;
}

GlBox UnitBox() {
  GlBox box;
  for (int i = 0; i < 3; ++i) box.min[i] = -1, box.max[i] = 1;
  box.valid = true;
  return box;
}

TEST(GlCullingTest, BoxesAgainstTheSidePlanes) {
  const struct {
    Float3 position;
    bool outside;
  } cases[] = {
      {{0, 0, 10}, false},      // straight ahead
      {{60, 0, 10}, true},      // far right
      {{-60, 0, 10}, true},     // far left
      {{0, 40, 10}, true},      // above
      {{0, -40, 10}, true},     // below
      {{0, 0, -10}, true},      // behind the eye: w < 0 puts it beyond the side planes too
      {{0, 0, 5000}, false},    // beyond the far plane: depth is clamped, not clipped, so kept
      {{9.2f, 0, 10}, false},   // straddles the right edge
      {{0, 0, 0}, false},       // around the eye
  };
  for (const auto& c : cases) {
    const GlClipTransform clip = ClipTransformOfObjectConstants(ObjectBlock(c.position).data());
    EXPECT_EQ(BoxOutsideView(UnitBox(), clip), c.outside)
        << c.position.x << ", " << c.position.y << ", " << c.position.z;
  }
  EXPECT_FALSE(BoxOutsideView(GlBox{}, ClipTransformOfObjectConstants(ObjectBlock({60, 0, 10}).data())));
}

TEST(GlCullingTest, BoundsOfGameVerticesReadOnlyPositions) {
  std::vector<float> vertices(18 * 3, 99.0f);  // three 72-byte vertices, other fields 99
  const float positions[3][3] = {{1, -2, 3}, {-4, 5, 0}, {2, 2, 2}};
  for (int v = 0; v < 3; ++v) std::memcpy(&vertices[v * 18], positions[v], sizeof positions[v]);
  const GlBox box = BoxOfGameVertices(vertices.data(), vertices.size() * sizeof(float));
  ASSERT_TRUE(box.valid);
  EXPECT_EQ(box.min[0], -4);
  EXPECT_EQ(box.min[1], -2);
  EXPECT_EQ(box.min[2], 0);
  EXPECT_EQ(box.max[0], 2);
  EXPECT_EQ(box.max[1], 5);
  EXPECT_EQ(box.max[2], 3);
  EXPECT_FALSE(BoxOfGameVertices(vertices.data(), 71).valid);
}

// A strip of quads along x: the visible chunks come back in order, merged,
// and a chunk with an index past the vertices is always kept.
TEST(GlCullingTest, ChunksKeepOrderAndMergeNeighbours) {
  const uint32_t quads = GlIndexChunks::kTrianglesPerChunk * 2;  // four chunks of triangles
  std::vector<float> positions;
  std::vector<uint32_t> indices;
  for (uint32_t q = 0; q <= quads; ++q)
    for (float y : {-0.5f, 0.5f}) positions.insert(positions.end(), {float(q) - 500.0f, y, 10.0f});
  for (uint32_t q = 0; q < quads; ++q) {
    const uint32_t a = q * 2;
    indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
  }
  GlIndexChunks chunks;
  chunks.Build(indices.data(), 0, uint32_t(indices.size()), 0, positions.data(), positions.size() / 3);
  std::vector<uint32_t> firsts, counts;
  const GlClipTransform clip = ClipTransformOfObjectConstants(ObjectBlock({0, 0, 0}).data());
  chunks.VisibleRuns(clip, &firsts, &counts);
  EXPECT_TRUE(firsts.empty());  // the strip lies from x = -500 to -244, left of the view

  chunks.Build(indices.data(), 0, uint32_t(indices.size()), 0, positions.data(), positions.size() / 3);
  const GlClipTransform shifted = ClipTransformOfObjectConstants(ObjectBlock({372, 0, 0}).data());
  chunks.VisibleRuns(shifted, &firsts, &counts);
  ASSERT_EQ(firsts.size(), 1u);  // chunks two and three (x -128..0 and 0..128 after the shift) merged
  EXPECT_EQ(firsts[0], 2 * GlIndexChunks::kTrianglesPerChunk * 3 - GlIndexChunks::kTrianglesPerChunk * 3);
  EXPECT_EQ(counts[0], 2 * GlIndexChunks::kTrianglesPerChunk * 3);

  indices.back() = 1u << 30;  // past the vertices: the last chunk has no bounds
  chunks.Build(indices.data(), 0, uint32_t(indices.size()), 0, positions.data(), positions.size() / 3);
  chunks.VisibleRuns(clip, &firsts, &counts);
  ASSERT_EQ(firsts.size(), 1u);
  EXPECT_EQ(firsts[0], 3 * GlIndexChunks::kTrianglesPerChunk * 3);
}

}  // namespace
