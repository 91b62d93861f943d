// The order in which a mesh's GPU copy holds its vertices. The triangles and
// their order stay the same; only the vertex numbers in the GPU index list
// change, so every draw shades and rasterizes exactly the same triangles.
//
// NOTE: the software rasterizer remembers shaded vertices within a batch of
// about a thousand indices in a table of 256 entries chosen by the vertex
// number modulo 256. The heightmap grid numbers its vertices column by column
// with 256 rows, so the four corners of each cell fall on two entries and
// every triangle shades about 2.5 vertices instead of about one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Entries of the vertex table the numbering plans for.
constexpr uint32_t kVertexTableEntries = 256;

// New number of each vertex (indexed by its old number), a permutation of
// [0, vertexCount): each vertex gets, when the index list first reaches it,
// a number whose table entry holds the vertex needed again latest (or never),
// so that it stays in the table until its next use; vertices no triangle uses
// get the numbers left over, in their old order. Empty when the numbering
// cannot matter or does not apply: at most kVertexTableEntries vertices, or
// an index beyond the vertices.
std::vector<uint32_t> GpuVertexOrder(const std::vector<uint32_t>& indices, size_t vertexCount);
