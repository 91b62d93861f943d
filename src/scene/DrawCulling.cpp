#include "scene/DrawCulling.h"

#include <cmath>

#include "assets/Mesh.h"
#include "assets/ResourceManager.h"

void DrawCulling::Begin(const ObjectConstants& camera, const GpuVertexShader* shader) {
  walking = enabled && shader != nullptr;
  transformShader = shader;
  viewProjection = ViewProjectionOf(camera);
  // The same planes as the view test's: sign * clip.x_or_y - clip.w.
  int plane = 0;
  for (int axis = 0; axis < 2; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      for (int row = 0; row < 4; ++row)
        planes[plane][row] = sign * viewProjection.m[row][axis] - viewProjection.m[row][3];
      planeNormals[plane] =
          std::sqrt(planes[plane][0] * planes[plane][0] + planes[plane][1] * planes[plane][1] +
                    planes[plane][2] * planes[plane][2]);
      ++plane;
    }
  pendingMaterial = nullptr;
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
  ++skippedDraws;
  return true;
}

bool DrawCulling::SphereOutside(const Mesh& mesh, const Float4x4& world) const {
  // The upper 3 x 3 stretches no length by more than its Frobenius norm.
  float stretch = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) stretch += world.m[r][c] * world.m[r][c];
  const float radius = mesh.radius * std::sqrt(stretch);
  const float x = world.m[0][3], y = world.m[1][3], z = world.m[2][3];
  for (int p = 0; p < 4; ++p) {
    const float* plane = planes[p];
    const float centre = plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
    const float reach = radius * planeNormals[p];
    // NOTE: the margin is far wider than the rounding of either test, so a
    // sphere left out here is a box the exact test leaves out too; a NaN fails.
    if (centre - reach > 1e-3f * (std::fabs(centre) + reach) + 1e-5f) return true;
  }
  return false;
}

void DrawCulling::HandOn(const Material* ownMaterial) {
  // The draw uploads both blocks itself.
  if (ownMaterial == nullptr && pendingMaterial != nullptr)
    pendingMaterial->Bind(*resources->context);
  pendingMaterial = nullptr;
}

void DrawCulling::End() {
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
