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
//
// An object whose draws all lie within a known reach of its position may be
// skipped in full on that reach alone, without reading it or its parts. Only
// the last such object can matter to what follows, and only to a draw that
// binds no material or to the walk's end: its draws are made then (each one
// skipped) to leave the state they leave.
#pragma once

#include <cstdint>

#include "platform/Gpu.h"
#include "platform/Math.h"
#include "scene/ViewCulling.h"

class Entity;
class Mesh;
struct Material;

class DrawCulling {
 public:
  // Off: nothing is skipped (the culling context is not in front of the device).
  bool enabled = false;
  // On: an object skipped in full makes its draws at once, and any of them
  // that is not skipped counts as a fault; for checking reaches, not for speed.
  bool checksWholeSkips = false;

  // A walk of draws under the camera of this block; only draws with the
  // transform shader may be skipped, as only those are culled.
  void Begin(const ObjectConstants& camera, const GpuVertexShader* transformShader);

  // Whether the draw of mesh with material under world (stored transposed)
  // lies outside the view; when so, the material is kept to hand on.
  bool Skips(const Mesh* mesh, const Material* material, const Float4x4& world);

  // Whether the sphere of this reach about centre lies wholly beyond a side
  // plane, by the same margin as a single draw's sphere test.
  bool Outside(Float3 centre, float reach) const;

  // After Outside held for a sphere that holds every box its draws would
  // test: whether whole (with its parts) is skipped without a call. Its own
  // material must use the transform shader, and so must every part's.
  bool SkipsWhole(Entity& whole);

  // Before a draw that binds no material writes its blocks: the draws of the
  // object last skipped in full are made (each one skipped).
  void Settle();

  // Before a draw makes its calls: binds the material of a skipped draw when
  // this draw binds none, as it would have inherited that one's bindings.
  void HandOn(const Material* ownMaterial);

  // Binds and uploads what the last skipped draws would have left, then
  // skips nothing until the next Begin.
  void End();

  // Draws skipped since the last call; restarts from zero. The draws of an
  // object skipped in full count only under checksWholeSkips.
  uint64_t TakeSkippedDraws();
  // Objects skipped in full since the last call; restarts from zero.
  uint64_t TakeSkippedObjects();
  // Under checksWholeSkips: draws of objects skipped in full that were made.
  uint64_t TakeWholeSkipFaults();

 private:
  // A cheaper test first: the sphere about the mesh's origin that holds its
  // vertices, wholly beyond a side plane by a clear margin.
  bool SphereOutside(const Mesh& mesh, const Float4x4& world) const;
  bool SphereBeyond(Float3 centre, float reach) const;

  bool walking = false;
  const GpuVertexShader* transformShader = nullptr;
  ClipTransform viewProjection;
  // The side planes in world space: beyond where a*x + b*y + c*z + d > 0, and
  // the length of (a, b, c).
  SidePlanes planes;
  float planeNormals[4] = {};
  // The material of the latest draw skipped since the last draw made; every
  // skipped draw has one, so it also says that the blocks are to be sent.
  const Material* pendingMaterial = nullptr;
  // The object last skipped in full, when no draw has been skipped or made
  // since; its draws are still to be made.
  Entity* pendingWhole = nullptr;
  uint64_t skippedDraws = 0, skippedObjects = 0, madeDraws = 0, wholeSkipFaults = 0;
};
