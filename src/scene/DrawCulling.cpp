#include "scene/DrawCulling.h"

#include <cmath>

#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "scene/Entity.h"

void DrawCulling::Begin(const ObjectConstants& camera, const GpuVertexShader* shader) {
  walking = enabled && shader != nullptr;
  transformShader = shader;
  viewProjection = ViewProjectionOf(camera);
  // The view test's planes, in world space.
  planes = SidePlanesOf(viewProjection);
  for (int p = 0; p < 4; ++p) {
    const float* plane = planes.coefficient[p];
    planeNormals[p] = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
  }
  pendingMaterial = nullptr;
  pendingWhole = nullptr;
}

bool DrawCulling::Skips(const Mesh* mesh, const Material* material, const Float4x4& world) {
  // NOTE: without a material the draw inherits a vertex shader, which may be
  // one the culling context does not cull for.
  if (!walking || mesh == nullptr || material == nullptr ||
      material->vertexShader != transformShader)
    return false;
  if (!SphereOutside(*mesh, world) &&
      !OutsideView(mesh->bounds, ClipTransformOf(world, viewProjection)))
    return false;
  pendingMaterial = material;
  pendingWhole = nullptr;
  ++skippedDraws;
  return true;
}

bool DrawCulling::SphereOutside(const Mesh& mesh, const Float4x4& world) const {
  // The upper 3 x 3 stretches no length by more than its Frobenius norm.
  float stretch = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) stretch += world.m[r][c] * world.m[r][c];
  return SphereBeyond({world.m[0][3], world.m[1][3], world.m[2][3]},
                      mesh.radius * std::sqrt(stretch));
}

bool DrawCulling::SphereBeyond(Float3 centre, float reach) const {
  for (int p = 0; p < 4; ++p) {
    const float* plane = planes.coefficient[p];
    const float distance =
        plane[0] * centre.x + plane[1] * centre.y + plane[2] * centre.z + plane[3];
    const float scaledReach = reach * planeNormals[p];
    // NOTE: the margin is far wider than the rounding of either test, so a
    // sphere left out here is a box the exact test leaves out too; a NaN fails.
    if (distance - scaledReach > 1e-3f * (std::fabs(distance) + scaledReach) + 1e-5f) return true;
  }
  return false;
}

bool DrawCulling::Outside(Float3 centre, float reach) const {
  return walking && reach > 0 && SphereBeyond(centre, reach);
}

bool DrawCulling::SkipsWhole(Entity& whole) {
  if (!walking || whole.mesh == nullptr || whole.material == nullptr ||
      whole.material->vertexShader != transformShader)
    return false;
  ++skippedObjects;
  if (checksWholeSkips) {
    const uint64_t made = madeDraws;
    whole.Draw();
    wholeSkipFaults += madeDraws - made;
    return true;
  }
  // An object not shown makes no draw, so it leaves the state as it was.
  if (whole.visible) pendingWhole = &whole;
  return true;
}

void DrawCulling::Settle() {
  if (pendingWhole == nullptr) return;
  Entity* whole = pendingWhole;
  pendingWhole = nullptr;
  whole->Draw();
}

void DrawCulling::HandOn(const Material* ownMaterial) {
  // The draw uploads both blocks itself.
  if (ownMaterial == nullptr && pendingMaterial != nullptr)
    pendingMaterial->Bind(*resources->context);
  pendingMaterial = nullptr;
  pendingWhole = nullptr;
  ++madeDraws;
}

void DrawCulling::End() {
  Settle();
  if (pendingMaterial != nullptr) {
    pendingMaterial->Bind(*resources->context);
    resources->UploadDrawBlocks();
  }
  pendingMaterial = nullptr;
  walking = false;
}

uint64_t DrawCulling::TakeSkippedDraws() {
  const uint64_t taken = skippedDraws;
  skippedDraws = 0;
  return taken;
}

uint64_t DrawCulling::TakeSkippedObjects() {
  const uint64_t taken = skippedObjects;
  skippedObjects = 0;
  return taken;
}

uint64_t DrawCulling::TakeWholeSkipFaults() {
  const uint64_t taken = wholeSkipFaults;
  wholeSkipFaults = 0;
  return taken;
}
