#include "scene/DrawCulling.h"

#include "assets/Mesh.h"
#include "assets/ResourceManager.h"

void DrawCulling::Begin(const ObjectConstants& camera, const GpuVertexShader* shader) {
  walking = enabled && shader != nullptr;
  transformShader = shader;
  viewProjection = ViewProjectionOf(camera);
  pendingMaterial = nullptr;
  pendingBlocks = false;
}

bool DrawCulling::Skips(const Mesh* mesh, const Material* material, const Float4x4& world) {
  // NOTE: without a material the draw inherits a vertex shader, which may be
  // one the culling context does not cull for.
  if (!walking || mesh == nullptr || material == nullptr ||
      material->vertexShader != transformShader)
    return false;
  if (!OutsideView(mesh->bounds, ClipTransformOf(world, viewProjection))) return false;
  pendingMaterial = material;
  pendingBlocks = true;
  ++skippedDraws;
  return true;
}

void DrawCulling::HandOn(const Material* ownMaterial) {
  if (ownMaterial == nullptr && pendingMaterial != nullptr)
    pendingMaterial->Bind(*resources->context);
  pendingMaterial = nullptr;
  pendingBlocks = false;
}

void DrawCulling::End() {
  if (pendingMaterial != nullptr) pendingMaterial->Bind(*resources->context);
  if (pendingBlocks) resources->UploadDrawBlocks();
  pendingMaterial = nullptr;
  pendingBlocks = false;
  walking = false;
}

uint64_t DrawCulling::TakeSkippedDraws() {
  const uint64_t taken = skippedDraws;
  skippedDraws = 0;
  return taken;
}
