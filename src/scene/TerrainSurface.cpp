// The ground query over the heightmap grid (assets/HeightmapGrid.cpp):
// Terrain::QuerySurface casts a ray down onto the cell under a world position
// and blends the corner heights of the triangle it hits; a point on an edge
// that the ray slips past by a rounding takes the height of the plane it lies on.
//
// NOTE: the ray starts 10000 units up, where a float step is about 0.001; a
// hit point computed in floats sits that far off the triangle's plane and the
// area blend turns it into height errors of several thousandths near the
// triangle edges. The query therefore runs in double precision.
#include <algorithm>
#include <cmath>

#include "assets/Mesh.h"
#include "scene/Terrain.h"

namespace {

struct Double3 {
  double x = 0, y = 0, z = 0;
};
Double3 operator-(Double3 a, Double3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Double3 a, Double3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Double3 Cross(Double3 a, Double3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(Double3 a) { return std::sqrt(Dot(a, a)); }

constexpr double kRayHeight = 10000.0;

// Möller-Trumbore for the downward ray from (x, kRayHeight, z); t along the ray.
bool RayHitsTriangle(Double3 origin, Double3 v0, Double3 v1, Double3 v2, double* t) {
  const Double3 direction{0, -1, 0};
  const Double3 e1 = v1 - v0, e2 = v2 - v0;
  const Double3 h = Cross(direction, e2);
  const double det = Dot(e1, h);
  if (det > -0.00001 && det < 0.00001) return false;
  const double f = 1.0 / det;
  const Double3 s = origin - v0;
  const double u = f * Dot(s, h);
  if (u < 0.0 || u > 1.0) return false;
  const Double3 q = Cross(s, e1);
  const double v = f * Dot(direction, q);
  if (v < 0.0 || u + v > 1.0) return false;
  *t = f * Dot(e2, q);
  return *t != 0.0;
}

// Half the product of the two edge lengths and the sine of their angle:
// (|e1| |e2| sin)^2 = |e1|^2 |e2|^2 - (e1 . e2)^2, so one root gives it, and
// clamping that difference at 0 is clamping the cosine to [-1, 1]. A
// zero-length edge (the point on a corner) gives 0.
double TriangleArea(Double3 p, Double3 q, Double3 r) {
  const Double3 e1 = q - p, e2 = r - p;
  const double d = Dot(e1, e2);
  const double square = Dot(e1, e1) * Dot(e2, e2) - d * d;
  return square > 0 ? 0.5 * std::sqrt(square) : 0.0;
}

// Not a number counts as 0, as with fmax.
double Clamp01(double w) { return w > 0.0 ? (w < 1.0 ? w : 1.0) : 0.0; }

// The grid when it holds every vertex its size promises, else null.
const Mesh* CompleteGrid(const Mesh* grid) {
  if (!grid) return nullptr;
  const uint32_t W = grid->heightmapDesc.width, H = grid->heightmapDesc.height;
  return grid->vertices.size() < size_t(W) * H ? nullptr : grid;
}

// The cell under a world position: its corner (i, j) and the point's fractions in it.
struct GridCell {
  uint32_t i = 0, j = 0;
  float ux = 0, uz = 0;
};

// False off the grid (or for not a number). These float grid coordinates
// decide whether the point is over the grid at all.
bool FindCell(const Mesh& grid, Float3 scale, float x, float z, GridCell* cell) {
  const uint32_t W = grid.heightmapDesc.width, H = grid.heightmapDesc.height;
  const float gx = x / scale.x + grid.halfExtent.x;
  const float gz = z / scale.z + grid.halfExtent.z;
  const float fx = std::floor(gx), fz = std::floor(gz);
  if (!(fx >= 0.0f && fz >= 0.0f && fx < float(W) - 1.0f && fz < float(H) - 1.0f)) return false;
  *cell = {uint32_t(fx), uint32_t(fz), gx - fx, gz - fz};
  return true;
}

// Grid vertex k's position, from the compact list when the grid has one.
const Float3& GridPosition(const Mesh& grid, size_t k) {
  return grid.gridPositions.size() == grid.vertices.size() ? grid.gridPositions[k]
                                                           : grid.vertices[k].position;
}

Double3 ScaledCorner(const Mesh& grid, uint32_t i, uint32_t j, Float3 scale) {
  const Float3 p = GridPosition(grid, size_t(i) * grid.heightmapDesc.height + j);
  return {double(p.x * scale.x), double(p.y * scale.y), double(p.z * scale.z)};
}

// The cell's two triangles, (A, B, C) and (B, D, C), split along the diagonal
// B-C, with the corners A = (i, j), B = (i, j + 1), C = (i + 1, j) and
// D = (i + 1, j + 1) in world units.
struct CellTriangles {
  Double3 abc[3], bdc[3];
};

CellTriangles LoadTriangles(const Mesh& grid, const GridCell& cell, Float3 scale) {
  const uint32_t i = cell.i, j = cell.j;
  const Double3 A = ScaledCorner(grid, i, j, scale), B = ScaledCorner(grid, i, j + 1, scale);
  const Double3 C = ScaledCorner(grid, i + 1, j, scale),
                D = ScaledCorner(grid, i + 1, j + 1, scale);
  return {{A, B, C}, {B, D, C}};
}

// The triangle nearer the point is tried first and the first hit wins; null
// when the ray misses both.
const Double3* CastDown(const CellTriangles& cell, const GridCell& at, Double3 origin, double* t) {
  const bool abcFirst = (at.ux + at.uz) * (0.5f / std::sqrt(0.5f)) <= 0.5f;
  const Double3* first = abcFirst ? cell.abc : cell.bdc;
  const Double3* second = abcFirst ? cell.bdc : cell.abc;
  if (RayHitsTriangle(origin, first[0], first[1], first[2], t)) return first;
  if (RayHitsTriangle(origin, second[0], second[1], second[2], t)) return second;
  return nullptr;
}

// -1 when p lies before the cell's side from lo to hi (in the direction its
// index grows), +1 when it lies past it, 0 on it.
int Overshoot(double p, double lo, double hi) {
  const double direction = hi - lo;
  if ((p - lo) * direction < 0) return -1;
  if ((p - hi) * direction > 0) return 1;
  return 0;
}

// Moves one index to the neighbouring cell the overshoot points at, when
// there is one; at the grid's border the point keeps its own cell.
bool Step(uint32_t* index, float* fraction, int overshoot, uint32_t cells) {
  if (overshoot < 0 && *index > 0) {
    *index -= 1;
    *fraction += 1.0f;
    return true;
  }
  if (overshoot > 0 && *index + 1 < cells) {
    *index += 1;
    *fraction -= 1.0f;
    return true;
  }
  return false;
}

// NOTE: the float grid coordinate of a point a hair before a grid line rounds
// onto the line, and the ray, cast at the world position, then misses the
// cell. The world position, compared with the very corners the ray test
// uses, settles the cell. True when it moved.
bool SettleCell(const Mesh& grid, float x, float z, const CellTriangles& triangles,
                GridCell* cell) {
  const Double3 A = triangles.abc[0], B = triangles.abc[1], C = triangles.abc[2];
  const uint32_t columns = grid.heightmapDesc.width - 1, rows = grid.heightmapDesc.height - 1;
  const bool movedX = Step(&cell->i, &cell->ux, Overshoot(x, A.x, C.x), columns);
  const bool movedZ = Step(&cell->j, &cell->uz, Overshoot(z, A.z, B.z), rows);
  return movedX || movedZ;
}

// The area-weighted blend of the corner heights at the hit point P.
double BlendedHeight(const Double3* tri, Double3 P) {
  const Double3 v0 = tri[0], v1 = tri[1], v2 = tri[2];
  const double total = TriangleArea(v0, v1, v2);
  const double w0 = Clamp01(TriangleArea(v1, v2, P) / total);
  const double w1 = Clamp01(TriangleArea(v2, v0, P) / total);
  const double w2 = Clamp01(TriangleArea(v0, v1, P) / total);
  return w0 * v0.y + w1 * v1.y + w2 * v2.y;
}

// The triangle on the point's side of the diagonal B-C ((A, B, C) on it).
const Double3* TriangleUnder(const CellTriangles& cell, double x, double z) {
  const Double3 A = cell.abc[0], B = cell.abc[1], C = cell.abc[2];
  const double dx = C.x - B.x, dz = C.z - B.z;
  const double side = dx * (z - B.z) - dz * (x - B.x);
  const double sideA = dx * (A.z - B.z) - dz * (A.x - B.x);
  return side * sideA >= 0 ? cell.abc : cell.bdc;
}

// The height of the triangle's plane over (x, z); false for a plane that
// stands on edge (a scale too small to keep the corners apart).
bool PlaneHeight(const Double3* tri, double x, double z, double* height) {
  const Double3 n = Cross(tri[1] - tri[0], tri[2] - tri[0]);
  if (n.y == 0) return false;
  *height = tri[0].y - (n.x * (x - tri[0].x) + n.z * (z - tri[0].z)) / n.y;
  return true;
}

// The ground height at (x, z) and, when asked, the triangle it lies on;
// false off the grid (or for a grid too flat to hold a plane).
bool FindSurface(const Terrain& terrain, float x, float z, double* height, Double3* triangle) {
  const Mesh* complete = CompleteGrid(terrain.heightmapMesh);
  if (!complete) return false;
  const Mesh& grid = *complete;

  // 1-2. Grid cell and fractions; off the grid (or not a number) is no surface.
  GridCell cell;
  if (!FindCell(grid, terrain.scale, x, z, &cell)) return false;

  // 3-5. Corners in world units, and the ray cast down onto the cell's triangles.
  const Double3 origin{x, kRayHeight, z};
  CellTriangles triangles = LoadTriangles(grid, cell, terrain.scale);
  double t = 0;
  const Double3* tri = CastDown(triangles, cell, origin, &t);
  if (!tri && SettleCell(grid, x, z, triangles, &cell)) {
    triangles = LoadTriangles(grid, cell, terrain.scale);
    tri = CastDown(triangles, cell, origin, &t);
  }

  // 6-7. The corner heights blended at the hit point.
  // NOTE: a miss has no hit point to blend at (the ray's start would weigh
  // every corner fully). It happens on an edge, by a rounding, or all over a
  // grid scaled so small that the determinant threshold rejects its
  // triangles; the plane of the triangle under the point holds it.
  if (tri) {
    *height = BlendedHeight(tri, {x, kRayHeight - t, z});
  } else {
    tri = TriangleUnder(triangles, x, z);
    if (!PlaneHeight(tri, x, z, height)) return false;
  }
  if (triangle) std::copy(tri, tri + 3, triangle);
  return true;
}

}  // namespace

Vertex Terrain::QuerySurface(float x, float /*y*/, float z) const {
  double height = 0;
  Double3 tri[3];
  if (!FindSurface(*this, x, z, &height, tri)) return Vertex{};

  // 8. The normal of the triangle used.
  const Double3 n = Cross(tri[1] - tri[0], tri[2] - tri[0]);
  const double length = Length(n);

  Vertex result{};
  result.position = {x, float(height), z};
  if (length > 0) result.normal = {float(n.x / length), float(n.y / length), float(n.z / length)};
  return result;
}

float Terrain::SurfaceHeight(float x, float /*y*/, float z) const {
  double height = 0;
  return FindSurface(*this, x, z, &height, nullptr) ? float(height) : 0.0f;
}
