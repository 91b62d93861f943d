#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "assets/GpuVertexOrder.h"

namespace {

// The ground's index list: grid point (i, j) is vertex i * rows + j, cells
// walked row by row, two triangles each.
std::vector<uint32_t> GridIndices(uint32_t columns, uint32_t rows) {
  std::vector<uint32_t> indices;
  for (uint32_t j = 0; j + 1 < rows; ++j)
    for (uint32_t i = 0; i + 1 < columns; ++i) {
      const uint32_t a = i * rows + j, b = a + 1, c = a + rows, d = c + 1;
      indices.insert(indices.end(), {a, d, c, d, a, b});
    }
  return indices;
}

// Vertices the rasterizer shades for a draw: batches of 1023 indices, each
// with an empty table of 256 entries chosen by vertex number modulo 256.
size_t ShadedVertices(const std::vector<uint32_t>& indices) {
  size_t shaded = 0;
  for (size_t start = 0; start < indices.size(); start += 1023) {
    std::vector<int64_t> table(kVertexTableEntries, -1);
    for (size_t i = start; i < std::min(indices.size(), start + 1023); ++i) {
      int64_t& entry = table[indices[i] % kVertexTableEntries];
      if (entry != indices[i]) ++shaded;
      entry = indices[i];
    }
  }
  return shaded;
}

std::vector<uint32_t> Renumbered(const std::vector<uint32_t>& indices,
                                 const std::vector<uint32_t>& numbers) {
  std::vector<uint32_t> out;
  for (uint32_t index : indices) out.push_back(numbers[index]);
  return out;
}

bool IsPermutation(std::vector<uint32_t> numbers) {
  std::sort(numbers.begin(), numbers.end());
  for (uint32_t n = 0; n < numbers.size(); ++n)
    if (numbers[n] != n) return false;
  return true;
}

}  // namespace

TEST(GpuVertexOrderTest, GridsShadeAboutOneVertexPerTriangle) {
  struct Case {
    uint32_t columns, rows;
    double mostPerTriangle;
  };
  // The shipped 256 x 256 ground shades 2.5 vertices a triangle in its own numbering.
  for (const Case& c : {Case{256, 256, 1.05}, Case{300, 40, 1.05}, Case{17, 512, 1.2}}) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    const std::vector<uint32_t> indices = GridIndices(c.columns, c.rows);
    const std::vector<uint32_t> numbers = GpuVertexOrder(indices, size_t(c.columns) * c.rows);
    ASSERT_EQ(numbers.size(), size_t(c.columns) * c.rows);
    EXPECT_TRUE(IsPermutation(numbers));
    const double triangles = double(indices.size() / 3);
    EXPECT_LE(double(ShadedVertices(Renumbered(indices, numbers))) / triangles, c.mostPerTriangle);
    // Runs of 128 triangles, as the scene's culling draws the ground, shade about as few.
    size_t runShaded = 0;
    for (size_t first = 0; first < indices.size(); first += 384) {
      const auto from = indices.begin() + std::ptrdiff_t(first);
      const std::vector<uint32_t> run(
          from, from + std::ptrdiff_t(std::min<size_t>(384, indices.size() - first)));
      runShaded += ShadedVertices(Renumbered(run, numbers));
    }
    EXPECT_LE(double(runShaded) / triangles, c.mostPerTriangle + 0.05);
  }
}

TEST(GpuVertexOrderTest, UnusedVerticesTakeTheNumbersLeftInTheirOrder) {
  // 300 vertices; the triangles use only 296..299 and 0..3.
  const std::vector<uint32_t> indices = {296, 297, 298, 298, 299, 296, 0, 1, 2, 2, 3, 0};
  const std::vector<uint32_t> numbers = GpuVertexOrder(indices, 300);
  ASSERT_EQ(numbers.size(), 300u);
  EXPECT_TRUE(IsPermutation(numbers));
  for (uint32_t used : {296, 297, 298, 299, 0, 1, 2, 3}) EXPECT_LT(numbers[used], 300u);
  std::vector<uint32_t> unused;
  for (uint32_t v = 4; v < 296; ++v) unused.push_back(numbers[v]);
  EXPECT_TRUE(std::is_sorted(unused.begin(), unused.end()));
}

TEST(GpuVertexOrderTest, SmallMeshesAndIndicesOutOfRangeKeepTheirNumbers) {
  const std::vector<uint32_t> small = GridIndices(16, 16);
  EXPECT_TRUE(GpuVertexOrder(small, 256).empty());
  std::vector<uint32_t> beyond = GridIndices(32, 32);
  beyond.back() = 32 * 32;
  EXPECT_TRUE(GpuVertexOrder(beyond, 32 * 32).empty());
  EXPECT_FALSE(GpuVertexOrder(GridIndices(32, 32), 32 * 32).empty());
}
