// Low-poly mesh construction for the models, and the ASCII PLY writer.
// Triangles are oriented from the vertex normals: whatever order a helper
// passes, the stored winding is clockwise when seen from the side the
// normals point to (the renderer's front faces, left-handed, y up).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct V3 {
  float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b);
V3 operator-(V3 a, V3 b);
V3 operator*(V3 a, float s);
float Dot(V3 a, V3 b);
V3 Cross(V3 a, V3 b);
float Length(V3 a);
V3 Normalize(V3 a);

// Rotation-and-translation applied to a finished part: p' = R p + t.
struct Placement {
  float r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  V3 t;
  static Placement Translate(V3 t);
  // Rotation about x, y or z by angle (radians), then translation.
  static Placement RotateX(float angle, V3 t = {});
  static Placement RotateY(float angle, V3 t = {});
  static Placement RotateZ(float angle, V3 t = {});
  V3 Point(V3 p) const;
  V3 Direction(V3 d) const;
};

// A texture rectangle in image space (v = 0 at the top row).
struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  float U(float s) const { return u0 + (u1 - u0) * s; }
  float V(float t) const { return v0 + (v1 - v0) * t; }
};

struct MeshVertex {
  V3 p, n;
  float u = 0, v = 0;  // image space
};

class MeshBuilder {
 public:
  uint32_t Vertex(V3 p, V3 n, float u, float v);
  // Adds the triangle, swapping b and c when needed so that its winding
  // agrees with the normals of its corners.
  void Triangle(uint32_t a, uint32_t b, uint32_t c);
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
  // Flat-shaded convex polygon (a fan); its normal points away from `inside`.
  void FlatFace(const std::vector<V3>& corners, const std::vector<float>& us,
                const std::vector<float>& vs, V3 inside);
  void Append(const MeshBuilder& part, const Placement& where);
  // Flips normals and windings (a mesh seen from inside).
  void Invert();

  const std::vector<MeshVertex>& Vertices() const { return vertices; }
  const std::vector<uint32_t>& Indices() const { return indices; }
  size_t TriangleCount() const { return indices.size() / 3; }
  float Radius() const;
  // Moves every vertex within `tolerance` of `point` exactly onto it.
  void Snap(V3 point, float tolerance);

  bool WritePly(const std::string& path) const;

 private:
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
};

// Profile point of a surface of revolution: radius from the axis, height
// along it, and the texture coordinate t along the profile.
struct ProfilePoint {
  float r, h, t;
  bool crease = false;  // hard edge: the next span gets its own vertices
};

// Revolves the profile around the y axis with `segments` sides. The profile
// must run from the bottom of the axis to the top: the span normals point to
// its right, which is outward only in that direction. Normals are
// smooth around the axis; `smoothProfile` also smooths them along it between
// creases. u runs around the axis across uv.u0..u1, t maps to uv.v0..v1.
MeshBuilder Lathe(const std::vector<ProfilePoint>& profile, int segments, UvRect uv,
                  bool smoothProfile = true, float phase = 0);

// Box with chamfered edges; one uv rect per face in the order +x, -x, +y, -y, +z, -z.
MeshBuilder ChamferBox(V3 half, float bevel, const UvRect faces[6]);

// Prism: a convex polygon in the xy plane extruded from z0 to z1, flat shaded.
// Side faces use `sideUv` (u along the outline), caps use `capUv` mapped from
// the polygon's bounding box.
MeshBuilder Prism(const std::vector<V3>& outline, float z0, float z1, UvRect sideUv, UvRect capUv);
