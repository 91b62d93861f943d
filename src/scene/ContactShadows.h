// Soft dark blobs on the ground under the objects of a frame, so that what
// stands on the ground is seen to touch it. Every blob of a frame goes into
// one dynamic vertex buffer and costs one draw together.
// NOTE: the blobs are drawn after the objects and before the particles: the
// objects' depth hides the blob where they cover it, and the blobs write no
// depth, so overlapping blobs and later particles blend over them.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/Mesh.h"
#include "platform/Gpu.h"

class Entity;

class ContactShadows {
 public:
  static constexpr uint32_t kMaxBlobs = 1024;

  // Makes the blob shaders, the buffers and the depth state.
  ContactShadows(GpuDevice* device, GpuContext* context);
  ~ContactShadows();
  ContactShadows(const ContactShadows&) = delete;
  ContactShadows& operator=(const ContactShadows&) = delete;

  // Starts a frame's blobs, measured from the eye for the reach test.
  void Begin(Float3 eye);
  // A blob under the entity, sized by its radius (times the drawn width's
  // share, for an entity drawn thinner than it is) and fainter the higher it
  // stands above the ground; nothing for one out of reach or off the ground.
  void Add(const Entity& entity, float width = 1.0f);
  // One draw for every blob added since Begin.
  void Draw();

  uint32_t Count() const { return count; }
  // Position on the ground and strength (0..1) of a blob under a sphere.
  static bool Blob(Float3 center, float radius, Float3* ground, Float3* normal, float* strength);

 private:
  GpuContext* context;
  GpuVertexShader* vertexShader = nullptr;
  GpuPixelShader* pixelShader = nullptr;
  GpuBuffer* vertexBuffer = nullptr;
  GpuBuffer* indexBuffer = nullptr;
  GpuDepthStencilState* noDepthWrites = nullptr;
  std::vector<Vertex> vertices;  // kMaxBlobs quads, sized once
  uint32_t count = 0;
  Float3 eye;
};
