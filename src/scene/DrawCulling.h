// The game's side of the view culling: an entity about to draw asks whether
// the culling context would leave the draw out (the same bounds, transform
// and planes on the same floats) and, when so, makes none of its calls. A
// near enemy outside the view then costs one test instead of a dozen device
// calls that end in a cull.
//
// What the skipped calls would have left bound and uploaded is handed on: to
// the next draw, when it binds no material of its own, and to the device when
// the walk ends, so every draw made, and whatever draws after the walk, sees
// the device as it was without the skips.
#pragma once

#include <cstdint>

#include "platform/Gpu.h"
#include "platform/Math.h"
#include "scene/ViewCulling.h"

class Mesh;
struct Material;

class DrawCulling {
 public:
  // Off: nothing is skipped (the culling context is not in front of the device).
  bool enabled = false;

  // A walk of draws under the camera of this block; only draws with the
  // transform shader may be skipped, as only those are culled.
  void Begin(const ObjectConstants& camera, const GpuVertexShader* transformShader);

  // Whether the draw of mesh with material under world (stored transposed)
  // lies outside the view; when so, the material is kept to hand on.
  bool Skips(const Mesh* mesh, const Material* material, const Float4x4& world);

  // Before a draw makes its calls: binds the material of a skipped draw when
  // this draw binds none, as it would have inherited that one's bindings.
  void HandOn(const Material* ownMaterial);

  // Binds and uploads what the last skipped draws would have left, then
  // skips nothing until the next Begin.
  void End();

  // Draws skipped since the last call; restarts from zero.
  uint64_t TakeSkippedDraws();

 private:
  // A cheaper test first: the sphere about the mesh's origin that holds its
  // vertices, wholly beyond a side plane by a clear margin.
  bool SphereOutside(const Mesh& mesh, const Float4x4& world) const;

  bool walking = false;
  const GpuVertexShader* transformShader = nullptr;
  ClipTransform viewProjection;
  // The side planes in world space: beyond where a*x + b*y + c*z + d > 0, and
  // the length of (a, b, c).
  float planes[4][4] = {};
  float planeNormals[4] = {};
  // The material of the latest draw skipped since the last draw made; every
  // skipped draw has one, so it also says that the blocks are to be sent.
  const Material* pendingMaterial = nullptr;
  uint64_t skippedDraws = 0;
};
