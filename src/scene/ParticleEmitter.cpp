// Particle emitter: spawns camera-facing quads from C rand(), grows, tints,
// fades and expires them, and draws them back to front. Particles are whole
// entities held by value, so they reuse the entity's motion and drawing.
#include "scene/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gameplay/ResourceManager.h"
#include "scene/Camera.h"

namespace {

// Preset fills this by position, so the field order here is the order of its values. Swapping two
// float fields would still compile and quietly exchange their settings.
struct PresetValues {
  float lifetime;
  Float3 startScale;
  Float3 maxScale;
  float growthRate;
  float spinSpeed;
  unsigned spawnRate;
  unsigned maxParticles;
  float particleLifetime;
  float upSpread;
  float sideSpread;
  float upBias;
  float sideBias;
  float fadeDuration;
  float fadeStart;
  std::vector<Float4> keys;
};

// Both tables are function statics, built once on first use, so the returned reference stays
// valid. Whatever is not Exhaust gets the explosion values, which is why the constructor checks
// the preset before calling.
const PresetValues& Preset(int preset) {
  static const PresetValues exhaust{
      -1.0f,
      {0.25f, 0.25f, 0.25f},
      {0.9f, 0.9f, 0.9f},
      0.5f,
      1.0f,
      20,
      150,
      4.0f,
      0.02f,
      0.01f,
      0.37f,
      0.0f,
      0.7f,
      5.0f,
      {{1, 1, 0, 0}, {1, 0, 0, 0.05f}, {0.05f, 0.05f, 0.05f, 0.1f}, {0.05f, 0.05f, 0.05f, 1}}};
  // Particles live 2.5 s but the emitter only 2 s, so none ages out before the emitter expires and
  // the cap of 24 is also the total for one burst.
  static const PresetValues explosion{2.0f,
                                      {0.4f, 0.4f, 0.4f},
                                      {1.2f, 1.2f, 1.2f},
                                      0.6f,
                                      15.0f,
                                      40,
                                      24,
                                      2.5f,
                                      0.045f,
                                      0.045f,
                                      0.0f,
                                      0.0f,
                                      0.1f,
                                      1.0f,
                                      {{1, 1, 0, 0},
                                       {1, 1, 1, 0.07f},
                                       {1, 0, 0, 0.14f},
                                       {0.05f, 0.05f, 0.05f, 0.21f},
                                       {0.05f, 0.05f, 0.05f, 1}}};
  return preset == Exhaust ? exhaust : explosion;
}

// Gives -1 for the first threshold remainders out of modulus: (100, 50) and (50, 25) both split
// evenly. Each call uses up one rand().
float RandomSign(int modulus, int threshold) {
  return std::rand() % modulus < threshold ? -1.0f : 1.0f;
}

// Moves toward the target by step and stops there: a slow frame must not
// carry the tint past the key it walks to.
float Approach(float value, float target, float step) {
  // step must not be negative, hence the fabs in ColorParticle. From 0.10 toward 0.05 with a step
  // of 0.2 the result is 0.05, not -0.10.
  return target > value ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

// The entity itself gets no mesh or material; the ones passed in are kept aside and handed to each
// spawned particle.
ParticleEmitter::ParticleEmitter(Mesh* mesh, Material* material, Float3 position, int preset)
    : Entity(position, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr),
      particleMesh(mesh),
      particleMaterial(material) {
  spawnTimer = 0;
  emitTime = 0;
  lifetime = -1;
  // An unknown preset keeps the header's defaults, where spawnRate and maxParticles are 0, so
  // nothing spawns until a caller sets them.
  if (preset == Exhaust || preset == Explosion) {
    const PresetValues& values = Preset(preset);
    lifetime = values.lifetime;
    startScale = values.startScale;
    maxScale = values.maxScale;
    growthRate = values.growthRate;
    spinSpeed = values.spinSpeed;
    spawnRate = values.spawnRate;
    maxParticles = values.maxParticles;
    particleLifetime = values.particleLifetime;
    upSpread = values.upSpread;
    sideSpread = values.sideSpread;
    upBias = values.upBias;
    sideBias = values.sideBias;
    fadeDuration = values.fadeDuration;
    fadeStart = values.fadeStart;
    for (const Float4& key : values.keys) AddColorKey(key.x, key.y, key.z, key.w);
  }
  // Room for the whole cap up front: spawning never reallocates the list.
  particles.reserve(maxParticles);
  emitting = true;
}

// The particle mesh and material are not deleted here; the emitter only borrows them.
ParticleEmitter::~ParticleEmitter() {
  particles.clear();
  colorKeys.clear();
}

// t is a fraction of a particle's life and is stored in w. Keys are walked in the order they were
// added and never sorted, so add them with rising t.
void ParticleEmitter::AddColorKey(float r, float g, float b, float t) {
  colorKeys.push_back({r, g, b, t});
  if (colorKeys.size() == 1) {
    firstColorKey = colorKeys[0];
  } else {
    firstColorKey = colorKeys[0];
    secondColorKey = colorKeys[1];
  }
}

// -1 is an exact marker for an emitter without end. emitTime advances only while emitting, so a
// stopped emitter cannot newly expire.
bool ParticleEmitter::Expired() const { return lifetime != -1 && emitTime > lifetime; }

void ParticleEmitter::Update(float dt) {
  // At most one particle spawns per update, and the zero test also guards the division. The frame
  // rate therefore limits the real rate: at 40 per second the wait is 0.025 s, which steps of 1/60
  // s pass only every second update, giving 30.
  if (particles.size() < maxParticles && spawnRate > 0 &&
      spawnTimer > 1.0f / static_cast<float>(spawnRate)) {
    SpawnParticle();
  }
  // Spawning comes before this loop and removal after it, so the list never changes while it is
  // being walked.
  for (Entity& particle : particles) {
    GrowParticle(particle, dt);
    // Two keys are the minimum, because ColorParticle reads colorKeys[1] and divides by the time
    // between the first two.
    if (colorKeys.size() >= 2) ColorParticle(particle, dt);
    if (particle.age > fadeStart) particle.opacity -= dt / fadeDuration;
    particle.Update(dt);
  }
  std::erase_if(particles,
                [this](const Entity& particle) { return particle.age > particleLifetime; });
  // With emitting cleared both clocks stand still, yet live particles still move, fade and age
  // out.
  if (emitting) {
    emitTime += dt;
    spawnTimer += dt;
  }
  Entity::Update(dt);
}

void ParticleEmitter::SpawnParticle() {
  // The draw order of rand() is fixed: roll, three signs, three magnitudes,
  // then the spin amount and its sign.
  const float roll = static_cast<float>(std::rand() % 359);
  const float s1 = RandomSign(100, 50);
  const float s2 = RandomSign(100, 50);
  const float s3 = RandomSign(100, 50);
  // Magnitudes run from 0.73 to 9.73, never 0. For the exhaust, up is 0.37 plus or minus at most
  // 0.02 * 9.73 = 0.195, so it stays positive before scaling; the explosion has no bias and flies
  // both ways.
  const float m1 = static_cast<float>(std::rand() % 10) + 0.73f;
  const float m2 = static_cast<float>(std::rand() % 10) + 0.73f;
  const float m3 = static_cast<float>(std::rand() % 10) + 0.73f;
  const float r = static_cast<float>(std::rand() % 100) * 0.01f;
  const float s4 = RandomSign(50, 25);

  Entity particle(WorldPosition(), {0, 0, roll}, startScale, particleMesh, particleMaterial);
  if (!colorKeys.empty()) particle.SetTint(colorKeys[0].x, colorKeys[0].y, colorKeys[0].z);
  particle.damping = 0;

  const float right = (s1 * sideSpread * m1 + sideBias) * scale.x;
  const float up = (s2 * upSpread * m2 + upBias) * scale.y;
  const float forward = (s3 * sideSpread * m3 + sideBias) * scale.z;
  // The offsets are along the emitter's own axes, so they are turned into world space once, at
  // birth; later turns of the emitter do not bend this velocity.
  particle.velocity = LocalToWorld(right, up, forward);

  particle.facesCamera = true;
  particle.lit = false;
  particle.angularVelocity.z = s4 * spinSpeed * r;

  particles.push_back(particle);
  // The time beyond the interval is dropped rather than carried into the next wait.
  spawnTimer = 0;
}

// Growth compounds, and each axis is tested on its own before the step, so the last step may end
// slightly above maxScale.
void ParticleEmitter::GrowParticle(Entity& particle, float dt) const {
  const float factor = 1 + growthRate * dt;
  particle.ScaleBy(maxScale.x > particle.scale.x ? factor : 1.0f,
                   maxScale.y > particle.scale.y ? factor : 1.0f,
                   maxScale.z > particle.scale.z ? factor : 1.0f);
}

void ParticleEmitter::ColorParticle(Entity& particle, float dt) const {
  // colorTo.w is a fraction of life: the exhaust's second key, at 0.05 of 4 s, is due at 0.2 s.
  // colorIndex names the key that starts the next pair.
  if (particle.colorTime / particleLifetime >= particle.colorTo.w) {
    const int i = particle.colorIndex;
    if (i < static_cast<int>(colorKeys.size()) - 1) {
      particle.colorFrom = colorKeys[i];
      particle.colorTo = colorKeys[i + 1];
    } else {
      // The shared increment below turns this -1 into 0, so the walk starts over from the first
      // key.
      particle.colorIndex = -1;
      particle.colorFrom = colorKeys[0];
      particle.colorTo = colorKeys[1];
      particle.SetTint(firstColorKey.x, firstColorKey.y, firstColorKey.z, firstColorKey.w);
      particle.colorTime = 0;
    }
    particle.colorIndex += 1;
  }
  // Every pair is crossed at the rate of the first pair; a channel that reaches
  // its key waits there for the next pair.
  const float step = dt / ((secondColorKey.w - firstColorKey.w) * particleLifetime);
  const Float4& from = particle.colorFrom;
  const Float4& to = particle.colorTo;
  const Float3 tint = particle.tint;
  // Scaling by each channel's own distance lets all three arrive together. For the exhaust's first
  // pair step is dt / 0.2, so at dt = 0.02 green, going from 1 to 0, drops by 0.1.
  particle.SetTint(Approach(tint.x, to.x, std::fabs(to.x - from.x) * step),
                   Approach(tint.y, to.y, std::fabs(to.y - from.y) * step),
                   Approach(tint.z, to.z, std::fabs(to.z - from.z) * step));
}

void ParticleEmitter::Draw() {
  if (!visible) return;
  // Without a camera the particles are drawn in their stored order. Sorting moves the entities
  // within the vector, so no pointer or index to a particle holds across a draw.
  if (resources != nullptr && resources->camera != nullptr) {
    const Float3 eye = resources->camera->WorldPosition();
    // In place and allocation-free; squared distances order the same way.
    std::sort(particles.begin(), particles.end(), [eye](const Entity& a, const Entity& b) {
      const Float3 da = a.WorldPosition() - eye;
      const Float3 db = b.WorldPosition() - eye;
      return Dot(da, da) > Dot(db, db);
    });
  }
  for (Entity& particle : particles) particle.Draw();
}
