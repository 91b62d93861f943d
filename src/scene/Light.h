// The byte layouts of the shader constant blocks, and the light entity whose
// record is copied into them every frame of play. Matrices are stored
// transposed; booleans are 32-bit 0/1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Math.h"
#include "scene/Entity.h"

struct LightRecord {
  Float4 ambientColor;
  Float4 diffuseColor;
  Float3 lightPosition;
  float lightParam = 0;
  Float4 lightParamVector;
};
static_assert(sizeof(LightRecord) == 64);
static_assert(offsetof(LightRecord, lightPosition) == 32);
static_assert(offsetof(LightRecord, lightParam) == 44);
static_assert(offsetof(LightRecord, lightParamVector) == 48);

constexpr int kMaxLightRecords = 7;

// Vertex-shader block, slot b0.
struct ObjectConstants {
  Float4x4 world;
  Float4x4 view;
  Float4x4 projection;
};
static_assert(sizeof(ObjectConstants) == 192);
static_assert(offsetof(ObjectConstants, view) == 64);
static_assert(offsetof(ObjectConstants, projection) == 128);

// Pixel-shader block, slot b0.
struct FrameConstants {
  LightRecord lightRecords[kMaxLightRecords];
  float opacity = 0;
  int32_t lightCount = 0;
  int32_t hasNormalMap = 0;
  int32_t lit = 0;
  Float3 tint;
  int32_t hasLightMap = 0;
};
static_assert(sizeof(FrameConstants) == 480);
static_assert(offsetof(FrameConstants, opacity) == 448);
static_assert(offsetof(FrameConstants, lightCount) == 452);
static_assert(offsetof(FrameConstants, hasNormalMap) == 456);
static_assert(offsetof(FrameConstants, lit) == 460);
static_assert(offsetof(FrameConstants, tint) == 464);
static_assert(offsetof(FrameConstants, hasLightMap) == 476);

// Terrain pixel-shader block, slot b1: the first 48 bytes of its buffer, which
// is made as large as the frame block.
struct TerrainConstants {
  float shaderParams[2] = {0, 0};
  Float2 layerScales[5];
};
static_assert(sizeof(TerrainConstants) == 48);
static_assert(offsetof(TerrainConstants, layerScales) == 8);
constexpr uint32_t kTerrainConstantBufferBytes = sizeof(FrameConstants);

class Light : public Entity {
 public:
  Light(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material);
  // The Entity update, then lightPosition = WorldPosition().
  void Update(float dt) override;

  LightRecord record;
};

// The per-frame fill of the blocks, in play: each light's update and record
// into the frame block (up to its seven records), then the camera's view and
// projection into the object block. In the menus only the camera's is
// copied, so the world is drawn behind them from where the camera is.
void CopyLightsIntoFrameConstants(float dt);
void CopyCameraIntoObjectConstants();
