// Mesh construction helpers and the ASCII PLY writer.
#include "MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Builds indexed triangle meshes from basic shapes and writes them as text. Lathe, ChamferBox and
// Prism each fill a fresh MeshBuilder: corners go in through Vertex with their normals, and
// Triangle then reads those normals to settle the winding, so vertices must exist before the
// triangles that use them. Append merges a finished part, moved by a Placement, into a larger
// mesh, and WritePly saves the whole.
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(V3 a) { return std::sqrt(Dot(a, a)); }
// A zero vector has no direction and yields straight up, which avoids a division by zero.
V3 Normalize(V3 a) {
  float l = Length(a);
  return l > 0 ? a * (1.0f / l) : V3{0, 1, 0};
}

Placement Placement::Translate(V3 t) {
  Placement p;
  p.t = t;
  return p;
}

Placement Placement::RotateX(float a, V3 t) {
  Placement p;
  float c = std::cos(a), s = std::sin(a);
  p.r[1][1] = c, p.r[1][2] = -s, p.r[2][1] = s, p.r[2][2] = c;
  p.t = t;
  return p;
}

Placement Placement::RotateY(float a, V3 t) {
  Placement p;
  float c = std::cos(a), s = std::sin(a);
  // A positive quarter turn takes +z to +x and +x to -z.
  p.r[0][0] = c, p.r[0][2] = s, p.r[2][0] = -s, p.r[2][2] = c;
  p.t = t;
  return p;
}

Placement Placement::RotateZ(float a, V3 t) {
  Placement p;
  float c = std::cos(a), s = std::sin(a);
  p.r[0][0] = c, p.r[0][1] = -s, p.r[1][0] = s, p.r[1][1] = c;
  p.t = t;
  return p;
}

// Leaves out the translation, so normals turn with a part but do not shift.
V3 Placement::Direction(V3 d) const {
  return {r[0][0] * d.x + r[0][1] * d.y + r[0][2] * d.z,
          r[1][0] * d.x + r[1][1] * d.y + r[1][2] * d.z,
          r[2][0] * d.x + r[2][1] * d.y + r[2][2] * d.z};
}
V3 Placement::Point(V3 p) const { return Direction(p) + t; }

uint32_t MeshBuilder::Vertex(V3 p, V3 n, float u, float v) {
  vertices.push_back({p, Normalize(n), u, v});
  return uint32_t(vertices.size() - 1);
}

void MeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
  const MeshVertex &A = vertices[a], &B = vertices[b], &C = vertices[c];
  // For corners (0,0,0), (1,0,0), (0,0,1) g is (0,-1,0). With normals pointing up the dot product
  // is negative, so b and c trade places and the stored cross product points up too.
  V3 g = Cross(B.p - A.p, C.p - A.p);
  if (Length(g) < 1e-9f) return;  // degenerate: nothing to draw
  if (Dot(g, A.n + B.n + C.n) < 0) std::swap(b, c);
  indices.insert(indices.end(), {a, b, c});
}

void MeshBuilder::Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Triangle(a, b, c);
  Triangle(a, c, d);
}

void MeshBuilder::FlatFace(const std::vector<V3>& corners, const std::vector<float>& us,
                           const std::vector<float>& vs, V3 inside) {
  // Each cross product is twice a fan triangle's area along its normal, so the sum holds even if
  // the first corners are collinear. It needs at least three corners, and us and vs of the same
  // length.
  V3 n{};
  for (size_t i = 1; i + 1 < corners.size(); ++i)
    n = n + Cross(corners[i] - corners[0], corners[i + 1] - corners[0]);
  if (Dot(n, corners[0] - inside) < 0) n = n * -1.0f;
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < corners.size(); ++i) ids.push_back(Vertex(corners[i], n, us[i], vs[i]));
  for (size_t i = 1; i + 1 < ids.size(); ++i) Triangle(ids[0], ids[i], ids[i + 1]);
}

void MeshBuilder::Append(const MeshBuilder& part, const Placement& where) {
  // Taken before the vertices are added: with 8 present, the part's index 3 becomes 11. The part
  // must be another builder, since the loop grows this one while reading it. Windings are copied
  // unchecked, which holds for rotations but not for a mirroring matrix.
  uint32_t base = uint32_t(vertices.size());
  for (const MeshVertex& v : part.vertices)
    vertices.push_back({where.Point(v.p), Normalize(where.Direction(v.n)), v.u, v.v});
  for (uint32_t i : part.indices) indices.push_back(base + i);
}

void MeshBuilder::Invert() {
  // Normals and windings must flip together, or the winding would no longer agree with the
  // normals.
  for (MeshVertex& v : vertices) v.n = v.n * -1.0f;
  for (size_t i = 0; i < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
}

float MeshBuilder::Radius() const {
  float r = 0;
  for (const MeshVertex& v : vertices) r = std::max(r, Length(v.p));
  return r;
}

void MeshBuilder::Snap(V3 point, float tolerance) {
  for (MeshVertex& v : vertices)
    if (Length(v.p - point) <= tolerance) v.p = point;
}

bool MeshBuilder::WritePly(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // The counts must match the lines written below. Texture t is written as 1 - v because v runs
  // down from the top row.
  std::fprintf(
      f,
      "ply\nformat ascii 1.0\ncomment cogmire content generator\nelement vertex %zu\n"
      "property float x\nproperty float y\nproperty float z\nproperty float nx\nproperty float ny\n"
      "property float nz\nproperty float s\nproperty float t\nelement face %zu\n"
      "property list uchar int vertex_indices\nend_header\n",
      vertices.size(), indices.size() / 3);
  // Fixed-point output keeps the second character of a vertex line from
  // being a space, which the game's reader would take for a face line. Ten
  // decimals give every position back as the same float, so the game's
  // bounding radius is the one the generator fitted.
  for (const MeshVertex& v : vertices)
    std::fprintf(f, "%.10f %.10f %.10f %.6f %.6f %.6f %.6f %.6f\n", v.p.x, v.p.y, v.p.z, v.n.x,
                 v.n.y, v.n.z, v.u, 1.0f - v.v);
  for (size_t i = 0; i < indices.size(); i += 3)
    std::fprintf(f, "3 %u %u %u\n", indices[i], indices[i + 1], indices[i + 2]);
  return std::fclose(f) == 0;
}

MeshBuilder Lathe(const std::vector<ProfilePoint>& profile, int segments, UvRect uv,
                  bool smoothProfile, float phase) {
  MeshBuilder m;
  const float kTau = 6.28318530718f;
  size_t n = profile.size();
  // Profile-plane normal of each span (outward: rotate the tangent).
  std::vector<V3> spanNormal(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    float dr = profile[i + 1].r - profile[i].r, dh = profile[i + 1].h - profile[i].h;
    // A wall going straight up (dr = 0, dh = 1) gets (1, 0), outward; a floor running out from the
    // axis (dr = 1, dh = 0) gets (0, -1), down.
    spanNormal[i] = Normalize({dh, -dr, 0});  // (r, h) plane: x = radial, y = axial
  }
  auto ring = [&](size_t i, V3 pn) {
    std::vector<uint32_t> ids;
    // One more vertex than sides: the last repeats the first position with u at the far end, so
    // the texture does not run backwards across the closing side.
    for (int s = 0; s <= segments; ++s) {
      float a = phase + kTau * s / segments;
      float c = std::cos(a), sn = std::sin(a);
      V3 p{profile[i].r * c, profile[i].h, profile[i].r * sn};
      V3 nrm{pn.x * c, pn.y, pn.x * sn};
      ids.push_back(m.Vertex(p, nrm, uv.U(float(s) / segments), uv.V(profile[i].t)));
    }
    return ids;
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    V3 n0 = spanNormal[i], n1 = spanNormal[i];
    if (smoothProfile) {
      // Each span makes its own two rings, so a shared point is stored twice. Without a crease
      // both copies get the same averaged normal and the joint looks smooth; with one, each keeps
      // its span's normal.
      if (i > 0 && !profile[i].crease) n0 = Normalize(spanNormal[i - 1] + spanNormal[i]);
      if (i + 2 < n && !profile[i + 1].crease) n1 = Normalize(spanNormal[i] + spanNormal[i + 1]);
    }
    std::vector<uint32_t> a = ring(i, n0), b = ring(i + 1, n1);
    for (int s = 0; s < segments; ++s) {
      // A ring on the axis is a single point, so one triangle fills the sector instead of two.
      if (profile[i].r < 1e-6f)
        m.Triangle(a[s], b[s], b[s + 1]);
      else if (profile[i + 1].r < 1e-6f)
        m.Triangle(a[s], a[s + 1], b[s]);
      else
        m.Quad(a[s], a[s + 1], b[s + 1], b[s]);
    }
  }
  return m;
}

MeshBuilder ChamferBox(V3 h, float bevel, const UvRect faces[6]) {
  MeshBuilder m;
  // Each face is a 4 x 4 grid: the middle cell is flat, the rim cells bend
  // toward the neighbouring faces.
  const float g[4] = {-1, -1, 1, 1};
  // The bevel must be above zero and no larger than the smallest half extent: at zero the offsets
  // below lose their direction, and beyond that extent clamp gets its bounds reversed.
  V3 inner{h.x - bevel, h.y - bevel, h.z - bevel};
  for (int face = 0; face < 6; ++face) {
    int axis = face / 2;
    float sign = (face % 2 == 0) ? 1.0f : -1.0f;
    int ua = (axis + 1) % 3, va = (axis + 2) % 3;
    uint32_t ids[4][4];
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        float c[3];
        float hs[3] = {h.x, h.y, h.z}, in[3] = {inner.x, inner.y, inner.z};
        c[axis] = sign * hs[axis];
        c[ua] = g[i] * ((i == 1 || i == 2) ? in[ua] : hs[ua]);
        c[va] = g[j] * ((j == 1 || j == 2) ? in[va] : hs[va]);
        // Pull the rim points back onto the chamfer.
        float q[3];
        // q is the nearest point of the inner box, and p lies one bevel away from it. For half
        // extents 1 and bevel 0.2, c = (1, 1, 0.8) gives q = (0.8, 0.8, 0.8) and p = (0.941,
        // 0.941, 0.8). The neighbouring face reaches the same point and normal, so the two join
        // without a gap.
        for (int k = 0; k < 3; ++k) q[k] = std::clamp(c[k], -in[k], in[k]);
        V3 d{c[0] - q[0], c[1] - q[1], c[2] - q[2]};
        V3 dn = Normalize(d);
        V3 p{q[0] + dn.x * bevel, q[1] + dn.y * bevel, q[2] + dn.z * bevel};
        // Face basis as seen from outside: (right, up) per face.
        static const V3 kRight[6] = {{0, 0, 1},  {0, 0, -1}, {1, 0, 0},
                                     {-1, 0, 0}, {-1, 0, 0}, {1, 0, 0}};
        static const V3 kUp[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
        V3 unit{p.x / h.x, p.y / h.y, p.z / h.z};
        float s = (Dot(unit, kRight[face]) + 1) * 0.5f, t = 1 - (Dot(unit, kUp[face]) + 1) * 0.5f;
        ids[j][i] = m.Vertex(p, dn, faces[face].U(s), faces[face].V(t));
      }
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i)
        m.Quad(ids[j][i], ids[j][i + 1], ids[j + 1][i + 1], ids[j + 1][i]);
  }
  return m;
}

MeshBuilder Prism(const std::vector<V3>& outline, float z0, float z1, UvRect sideUv, UvRect capUv) {
  MeshBuilder m;
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f, perimeter = 0;
  for (size_t i = 0; i < outline.size(); ++i) {
    minX = std::min(minX, outline[i].x), maxX = std::max(maxX, outline[i].x);
    minY = std::min(minY, outline[i].y), maxY = std::max(maxY, outline[i].y);
    perimeter += Length(outline[(i + 1) % outline.size()] - outline[i]);
  }
  // FlatFace turns each face away from this point, so the outline must contain the centre of its
  // bounding box.
  V3 middle{(minX + maxX) * 0.5f, (minY + maxY) * 0.5f, (z0 + z1) * 0.5f};
  for (float z : {z0, z1}) {
    std::vector<V3> corners;
    std::vector<float> us, vs;
    for (const V3& p : outline) {
      corners.push_back({p.x, p.y, z});
      us.push_back(capUv.U((p.x - minX) / (maxX - minX)));
      vs.push_back(capUv.V(1 - (p.y - minY) / (maxY - minY)));
    }
    m.FlatFace(corners, us, vs, middle);
  }
  float walked = 0;
  for (size_t i = 0; i < outline.size(); ++i) {
    V3 a = outline[i], b = outline[(i + 1) % outline.size()];
    float len = Length(b - a);
    // Texture width follows the length walked: on a unit square the second side covers 0.25 to
    // 0.5. The last side ends at 1 instead of wrapping to 0, as sides share no vertices.
    float s0 = walked / perimeter, s1 = (walked + len) / perimeter;
    walked += len;
    m.FlatFace({{a.x, a.y, z0}, {b.x, b.y, z0}, {b.x, b.y, z1}, {a.x, a.y, z1}},
               {sideUv.U(s0), sideUv.U(s1), sideUv.U(s1), sideUv.U(s0)},
               {sideUv.v1, sideUv.v1, sideUv.v0, sideUv.v0}, middle);
  }
  return m;
}
