// Spawns, animates, sorts and draws camera-facing particles (entities held by
// value). Two presets: the robot's exhaust smoke and a dying enemy's explosion.
#pragma once

#include <vector>

#include "scene/Entity.h"

enum EmitterPreset { Exhaust = 0, Explosion = 1 };

class ParticleEmitter : public Entity {
 public:
  ParticleEmitter(Mesh* mesh, Material* material, Float3 position, int preset);
  ~ParticleEmitter() override;

  void AddColorKey(float r, float g, float b, float t);
  void Update(float dt) override;
  void Draw() override;
  // The game loop's retirement rule: lifetime is not -1 and emitTime exceeds it.
  bool Expired() const;

  std::vector<Entity> particles;
  Float3 startScale;
  Float3 maxScale;
  float growthRate = 0;
  float spinSpeed = 0;
  float upSpread = 0;
  float sideSpread = 0;
  float upBias = 0;
  float sideBias = 0;
  float lifetime = -1;
  float emitTime = 0;
  unsigned spawnRate = 0;
  float fadeDuration = 0;
  unsigned maxParticles = 0;
  float spawnTimer = 0;
  float particleLifetime = 0;
  float fadeStart = 0;
  Mesh* particleMesh;
  Material* particleMaterial;
  Float4 firstColorKey;
  Float4 secondColorKey;
  std::vector<Float4> colorKeys;
  bool emitting = false;

 private:
  void SpawnParticle();
  void GrowParticle(Entity& particle, float dt) const;
  void ColorParticle(Entity& particle, float dt) const;
};
