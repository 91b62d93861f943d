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

// What a mark on the ground under an enemy says: the robot can eat it, or it
// would hurt. The two differ in shape (a smooth ring, a toothed one) as well
// as in colour, so neither relies on telling colours apart.
enum class GroundMark { None, Edible, Dangerous };

// The marks' colours: a pair that stays apart with the common colour-vision
// deficiencies (blue against orange).
struct MarkColours {
  Float3 edible{0.15f, 0.65f, 1.0f};
  Float3 dangerous{1.0f, 0.45f, 0.05f};
};

class ContactShadows {
 public:
  static constexpr uint32_t kMaxBlobs = 1024;

  // Whether enemies get their marks this frame (an aid the player can switch
  // off), and in which colours.
  bool marks = false;
  MarkColours markColours;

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
  void Add(const Entity& entity, float width = 1.0f, GroundMark mark = GroundMark::None);
  // One draw for every blob added since Begin.
  void Draw();

  uint32_t Count() const { return count; }
  // Position on the ground and strength (0..1) of a blob under a sphere.
  static bool Blob(Float3 center, float radius, Float3* ground, Float3* normal, float* strength);
  uint32_t MarkCount() const { return markCount; }
  // The mark of quad k of this frame (blobs are None), and its colour.
  GroundMark MarkOf(uint32_t quad) const;
  Float4 ColourOf(uint32_t quad) const { return vertices[quad * 4].color; }

 private:
  GpuContext* context;
  GpuVertexShader* vertexShader = nullptr;
  GpuPixelShader* pixelShader = nullptr;
  GpuBuffer* vertexBuffer = nullptr;
  GpuBuffer* indexBuffer = nullptr;
  GpuDepthStencilState* noDepthWrites = nullptr;
  std::vector<Vertex> vertices;  // kMaxBlobs quads, sized once
  // One quad laid on the ground at middle, half its side size.
  void Quad(Float3 middle, Float3 across, Float3 along, float size, Float4 color, float kind,
            Float3 normal);
  uint32_t count = 0;
  uint32_t markCount = 0;
  Float3 eye;
};
