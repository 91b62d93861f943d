// Particle emitter: presets, spawn cadence and caps, the launch draws, growth,
// colour walk, fading, expiry, retirement and back-to-front drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "GameplayTestWorld.h"
#include "scene/ParticleEmitter.h"

namespace {

class ParticleEmitterTest : public ::testing::Test {
 protected:
  std::unique_ptr<ParticleEmitter> Make(int preset, Float3 position = {0, 0, 0}) {
    return std::make_unique<ParticleEmitter>(world.manager->meshes["plane"], nullptr, position,
                                             preset);
  }
  // Updates until the first particle exists, then stops emitting.
  std::unique_ptr<ParticleEmitter> OneParticle(int preset, float dt) {
    // The particle that comes back has already been through the update that spawned it, so it has
    // aged, moved and grown by one step. The loop does not end for a preset that never spawns,
    // such as 7 with its settings untouched.
    auto emitter = Make(preset);
    while (emitter->particles.empty()) emitter->Update(dt);
    emitter->emitting = false;
    return emitter;
  }

  GameplayTestWorld world;
};

TEST_F(ParticleEmitterTest, PresetsSetTheirParametersAndKeys) {
  auto exhaust = Make(Exhaust);
  // A lifetime of -1 means that the emitter does not expire, while an explosion gets 2 seconds.
  EXPECT_EQ(exhaust->lifetime, -1);
  EXPECT_EQ(exhaust->spawnRate, 20u);
  EXPECT_EQ(exhaust->maxParticles, 150u);
  EXPECT_EQ(exhaust->fadeStart, 5.0f);
  EXPECT_EQ(exhaust->upBias, 0.37f);
  ASSERT_EQ(exhaust->colorKeys.size(), 4u);
  EXPECT_EQ(exhaust->secondColorKey.w, 0.05f);
  EXPECT_TRUE(exhaust->emitting);
  EXPECT_EQ(exhaust->mesh, nullptr);

  auto explosion = Make(Explosion);
  EXPECT_EQ(explosion->lifetime, 2.0f);
  EXPECT_EQ(explosion->startScale.x, 0.4f);
  EXPECT_EQ(explosion->maxParticles, 24u);
  EXPECT_EQ(explosion->particleLifetime, 2.5f);
  ASSERT_EQ(explosion->colorKeys.size(), 5u);
  EXPECT_EQ(explosion->firstColorKey.y, 1.0f);
  EXPECT_EQ(explosion->secondColorKey.w, 0.07f);

  // A preset number that is neither of the two leaves the emitter without keys and without
  // spawning. Later tests use 7 as a blank emitter and fill in their own settings.
  auto other = Make(7);
  for (int i = 0; i < 50; ++i) other->Update(0.1f);
  EXPECT_TRUE(other->particles.empty());
  EXPECT_TRUE(other->colorKeys.empty());
}

TEST_F(ParticleEmitterTest, AddColorKeyKeepsCopiesOfTheFirstTwoKeys) {
  auto emitter = Make(7);
  emitter->AddColorKey(0.1f, 0.2f, 0.3f, 0);
  EXPECT_EQ(emitter->firstColorKey.z, 0.3f);
  // With a single key the second copy is still at its default. The third key added below must
  // leave both copies alone.
  EXPECT_EQ(emitter->secondColorKey.x, 0.0f);
  emitter->AddColorKey(0.4f, 0.5f, 0.6f, 0.5f);
  emitter->AddColorKey(0.7f, 0.8f, 0.9f, 1.0f);
  EXPECT_EQ(emitter->firstColorKey.x, 0.1f);
  EXPECT_EQ(emitter->secondColorKey.x, 0.4f);
}

TEST_F(ParticleEmitterTest, SpawnsOnEveryThirdUpdateAtTwentyMilliseconds) {
  auto emitter = Make(Exhaust);
  std::vector<size_t> counts;
  for (int i = 0; i < 10; ++i) {
    emitter->Update(0.02f);
    counts.push_back(emitter->particles.size());
  }
  // At 20 per second the timer must pass 0.05 s. It is tested before the frame's time is added, so
  // the 0.06 s reached in update 3 spawns in update 4. The timer then restarts from zero without
  // keeping the extra 0.01 s, which gives the steady gap of three updates.
  EXPECT_EQ(counts, (std::vector<size_t>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3}));
}

TEST_F(ParticleEmitterTest, NeverHoldsMoreThanMaxParticles) {
  for (auto [preset, cap] : {std::pair{Explosion, 24u}, std::pair{Exhaust, 150u}}) {
    auto emitter = Make(preset);
    emitter->particleLifetime = 1000;  // nothing expires: only the cap limits
    size_t most = 0;
    for (int i = 0; i < 400; ++i) {
      emitter->Update(0.06f);
      most = std::max(most, emitter->particles.size());
    }
    // Equality checks both sides: the cap is reached and not exceeded.
    EXPECT_EQ(most, cap) << "preset " << preset;
  }
}

TEST_F(ParticleEmitterTest, LaunchUsesTheNineDrawsInOrder) {
  auto emitter = Make(Exhaust, {1, 2, 3});
  emitter->Update(0.1f);  // the timer now exceeds 1/20 s
  std::srand(1234);
  // One draw for the roll, three for the signs, three for the magnitudes, then one each for spin
  // speed and spin direction. All the signs come before the first magnitude, so reordering the
  // calls in the emitter changes the result for a given seed.
  const float roll = static_cast<float>(std::rand() % 359);
  float sign[3], magnitude[3];
  for (float& s : sign) s = std::rand() % 100 < 50 ? -1.0f : 1.0f;
  for (float& m : magnitude) m = static_cast<float>(std::rand() % 10) + 0.73f;
  const float r = static_cast<float>(std::rand() % 100) * 0.01f;
  const float spinSign = std::rand() % 50 < 25 ? -1.0f : 1.0f;

  // Seeding again here lets the emitter see the same nine numbers. The update above had to come
  // first, as it only runs the timer up.
  std::srand(1234);
  const float dt = 0.1f;
  emitter->Update(dt);
  ASSERT_EQ(emitter->particles.size(), 1u);
  const Entity& p = emitter->particles[0];
  // Only y gets the upward bias. A positive sign with magnitude 4.73 gives 0.02 * 4.73 + 0.37 =
  // 0.4646.
  const Float3 push{sign[0] * 0.01f * magnitude[0], sign[1] * 0.02f * magnitude[1] + 0.37f,
                    sign[2] * 0.01f * magnitude[2]};
  EXPECT_NEAR(p.velocity.x, push.x, 1e-6);
  EXPECT_NEAR(p.velocity.y, push.y, 1e-6);
  EXPECT_NEAR(p.velocity.z, push.z, 1e-6);
  EXPECT_FLOAT_EQ(p.angularVelocity.z, spinSign * 1.0f * r);
  EXPECT_NEAR(p.rotation.z, roll + spinSign * r * dt, 1e-4);
  // The particle already moves and turns in the update that launches it, so its position is one dt
  // away from the emitter's.
  EXPECT_NEAR(p.position.x, 1 + push.x * dt, 1e-5);
  EXPECT_NEAR(p.position.y, 2 + push.y * dt, 1e-5);
  EXPECT_TRUE(p.facesCamera);
  EXPECT_FALSE(p.lit);
  EXPECT_EQ(p.damping, 0.0f);
}

TEST_F(ParticleEmitterTest, GrowsByOnePercentPerUpdateUntilItReachesMaxScale) {
  auto emitter = OneParticle(Exhaust, 0.02f);
  float previous = emitter->particles[0].scale.x;
  EXPECT_FLOAT_EQ(previous, 0.25f * 1.01f);  // grown once in the update that spawned it
  int stoppedAt = -1;
  // 180 updates of 0.02 s are 3.6 s, less than the exhaust particle's 4 s, so particles[0] stays
  // alive throughout.
  for (int i = 0; i < 180; ++i) {
    emitter->Update(0.02f);
    const float now = emitter->particles[0].scale.x;
    // The size is tested before growing, so the last step may go slightly past 0.9. From 0.2525 it
    // takes 128 more steps to reach about 0.902. Growth counts updates and not time, so it depends
    // on the frame rate.
    if (previous < 0.9f) {
      EXPECT_FLOAT_EQ(now, previous * 1.01f) << "update " << i;
    } else {
      EXPECT_EQ(now, previous) << "update " << i;
      if (stoppedAt < 0) stoppedAt = i;
    }
    previous = now;
  }
  EXPECT_GT(stoppedAt, 0);
  EXPECT_LT(previous, 0.9f * 1.01f);
}

TEST_F(ParticleEmitterTest, ExplosionParticleFadesAfterOneSecond) {
  auto emitter = OneParticle(Explosion, 0.02f);
  Entity* p = &emitter->particles[0];
  float opacity = p->opacity;
  EXPECT_EQ(opacity, 1.0f);
  bool faded = false;
  while (p->age < 1.5f) {
    const float ageBefore = p->age;
    emitter->Update(0.02f);
    // The pointer is fetched again after each Update, which may change the particle vector.
    p = &emitter->particles[0];
    // The age from before the update decides whether it fades, so the update that carries the age
    // past 1.0 still leaves the opacity alone. After that each 0.02 s update takes off 0.2, and
    // five of them bring it to zero.
    const float expected = ageBefore > 1.0f ? opacity - 0.2f : opacity;
    EXPECT_NEAR(p->opacity, expected, 1e-5) << "age " << ageBefore;
    faded |= ageBefore > 1.0f;
    opacity = p->opacity;
  }
  EXPECT_TRUE(faded);
  EXPECT_LT(opacity, 0.0f);  // not clamped
}

TEST_F(ParticleEmitterTest, ParticleIsRemovedInTheFirstUpdatePastItsLifetime) {
  // Quarter seconds add up exactly, so the age crosses 4.0 on a known update.
  auto emitter = OneParticle(Exhaust, 0.25f);
  const float emitTime = emitter->emitTime;
  // An age of exactly 4.0 is still alive; the next step, to 4.25, removes the particle within that
  // same update. If it were left in the list, the age test would end the loop and the check for an
  // empty list would fail.
  while (!emitter->particles.empty() && emitter->particles[0].age <= 4.0f) {
    emitter->Update(0.25f);
    if (!emitter->particles.empty()) {
      EXPECT_LE(emitter->particles[0].age, 4.0f);
    }
  }
  EXPECT_TRUE(emitter->particles.empty());
  EXPECT_EQ(emitter->emitTime, emitTime);  // timers stand still while not emitting
}

TEST_F(ParticleEmitterTest, OnlyAnExplosionExpiresAfterTwoSecondsOfEmitting) {
  auto explosion = Make(Explosion);
  auto exhaust = Make(Exhaust);
  for (int i = 0; i < 8; ++i) {
    explosion->Update(0.25f);
    exhaust->Update(0.25f);
  }
  EXPECT_EQ(explosion->emitTime, 2.0f);
  // The comparison is strict: 8 * 0.25 is exactly 2.0 and not yet expired, and the ninth update
  // brings it to 2.25.
  EXPECT_FALSE(explosion->Expired());
  explosion->Update(0.25f);
  EXPECT_TRUE(explosion->Expired());
  for (int i = 0; i < 100; ++i) exhaust->Update(0.25f);
  EXPECT_FALSE(exhaust->Expired());
}

TEST_F(ParticleEmitterTest, TintStepsAtTheRateOfTheFirstPair) {
  auto emitter = OneParticle(Explosion, 0.02f);
  const Entity& p = emitter->particles[0];
  // Key 0 (1, 1, 0) toward key 1 (1, 1, 1) at dt / ((0.07 - 0) * 2.5) per update.
  EXPECT_EQ(p.colorIndex, 1);
  EXPECT_EQ(p.colorTo.w, 0.07f);
  // This is 0.02 / 0.175, about 0.114. Only blue differs between the two keys, so red and green
  // stay at 1.
  const float step = 0.02f / (0.07f * 2.5f);
  EXPECT_FLOAT_EQ(p.tint.x, 1.0f);
  EXPECT_FLOAT_EQ(p.tint.y, 1.0f);
  EXPECT_NEAR(p.tint.z, step, 1e-6);
}

// Slow frames cross a key in one step: the tint must wait at the key and so
// never leave the keys' range (0 to 1 here), and end dark.
TEST_F(ParticleEmitterTest, TintStaysWithinTheKeysAtAnyFrameRate) {
  for (int preset : {Exhaust, Explosion}) {
    for (float dt : {1 / 60.0f, 0.05f, 0.1f}) {
      auto emitter = Make(preset);
      for (float time = 0; time < 2.4f; time += dt) {
        emitter->Update(dt);
        for (const Entity& p : emitter->particles) {
          for (float channel : {p.tint.x, p.tint.y, p.tint.z}) {
            ASSERT_GE(channel, 0.0f) << preset << " dt " << dt << " age " << p.age;
            ASSERT_LE(channel, 1.0f) << preset << " dt " << dt << " age " << p.age;
          }
          if (p.age > 1.0f) {
            // A channel still short of a key when its pair ends keeps the rest.
            EXPECT_LT(std::max({p.tint.x, p.tint.y, p.tint.z}), 0.1f) << preset << " dt " << dt;
          }
        }
      }
    }
  }
}

TEST_F(ParticleEmitterTest, ColourWalkRestartsAtTheFirstPairAfterTheLastKey) {
  auto emitter = Make(7);
  // An interval of one millisecond lets the second update spawn whatever the step used here. The
  // cap of one particle also keeps the vector from growing, so the reference p taken below stays
  // valid.
  emitter->spawnRate = 1000;
  emitter->maxParticles = 1;
  emitter->particleLifetime = 10;
  emitter->fadeDuration = 1;
  emitter->AddColorKey(0, 0, 0, 0);
  emitter->AddColorKey(1, 0, 0, 0.1f);
  emitter->Update(0.5f);
  emitter->Update(0.5f);  // spawns; first pair begins
  ASSERT_EQ(emitter->particles.size(), 1u);
  const Entity& p = emitter->particles[0];
  EXPECT_EQ(p.colorIndex, 1);
  EXPECT_NEAR(p.tint.x, 0.5f, 1e-6);  // step = 0.5 / (0.1 * 10)
  emitter->Update(0.5f);
  EXPECT_NEAR(p.tint.x, 1.0f, 1e-6);  // colorTime 1.0 reaches colorTo.t = 0.1 of 10 s
  emitter->Update(0.5f);
  // Index 1 is the last key: back to key 0's tint and the first pair, clock reset.
  EXPECT_EQ(p.colorIndex, 0);
  // Back at the first key's 0, then one step of 0.5 in the same update. The reset clock likewise
  // already shows this update's 0.5 s.
  EXPECT_NEAR(p.tint.x, 0.5f, 1e-6);
  EXPECT_FLOAT_EQ(p.colorTime, 0.5f);
}

TEST_F(ParticleEmitterTest, FewerThanTwoKeysLeaveTheSpawnTint) {
  for (int keys : {0, 1}) {
    auto emitter = Make(7);
    emitter->spawnRate = 1000;
    emitter->maxParticles = 1;
    emitter->particleLifetime = 10;
    emitter->fadeDuration = 1;
    if (keys == 1) emitter->AddColorKey(0.2f, 0.4f, 0.6f, 0);
    for (int i = 0; i < 5; ++i) emitter->Update(0.1f);
    ASSERT_EQ(emitter->particles.size(), 1u);
    const Float3 tint = emitter->particles[0].tint;
    // Without a pair there is nothing to walk between: no key leaves the tint white, and a single
    // key gives its own colour.
    EXPECT_EQ(tint, keys == 1 ? (Float3{0.2f, 0.4f, 0.6f}) : (Float3{1, 1, 1}));
  }
}

TEST_F(ParticleEmitterTest, DrawSortsParticlesFarthestFirst) {
  auto emitter = Make(7);
  world.camera->SetPosition(0, 0, 0);
  world.camera->Update(0);
  // The camera is at the origin, so the distances are 1, 5, 3 and 2. The particle at z = -3 must
  // sort by its distance of 3 and not by its sign.
  for (float z : {1.0f, 5.0f, -3.0f, 2.0f}) {
    emitter->particles.emplace_back(Float3{0, 0, z}, Float3{}, Float3{1, 1, 1}, nullptr, nullptr);
  }
  emitter->visible = false;
  emitter->Draw();
  EXPECT_EQ(emitter->particles[0].WorldPosition().z, 1.0f);  // hidden: untouched

  emitter->visible = true;
  emitter->Draw();
  std::vector<float> order;
  // Draw reorders the emitter's own list, so an index into particles may mean another particle
  // afterwards.
  for (const Entity& p : emitter->particles) order.push_back(p.WorldPosition().z);
  EXPECT_EQ(order, (std::vector<float>{5, -3, 2, 1}));
}

}  // namespace
