// Shared by the benchmarks: a hash of the world's moving state (every enemy
// with its parts and segments, every pellet and the robot: world matrix,
// health, velocity, fuel and scale, bit for bit), so that two runs, or two
// builds, can show they computed the same floats in the same order; and a
// population scaled to a multiple of the game's enemy counts.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/DemoGame.h"
#include "gameplay/BeelineEnemy.h"
#include "gameplay/Enemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/SnakeEnemy.h"
#include "gameplay/SpinEnemy.h"

class WorldHash {
 public:
  uint64_t Value() const { return hash; }

  void Bytes(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;  // FNV-1a
  }

  void Add(const Entity& entity) {
    Bytes(&entity.world, sizeof entity.world);
    Bytes(&entity.velocity, sizeof entity.velocity);
    Bytes(&entity.scale, sizeof entity.scale);
  }

  void Add(const GameEntity& entity) {
    Add(static_cast<const Entity&>(entity));
    Bytes(&entity.health, sizeof entity.health);
    Bytes(&entity.fuel, sizeof entity.fuel);
    for (const Entity* part : entity.parts) Add(*part);
  }

 private:
  uint64_t hash = 0xcbf29ce484222325ull;
};

inline uint64_t WorldStateHash() {
  WorldHash hash;
  for (const Enemy* enemy : enemies) {
    hash.Add(*enemy);
    if (const auto* snake = dynamic_cast<const SnakeEnemy*>(enemy))
      for (const Entity* segment : snake->segments) hash.Add(*segment);
  }
  for (const Fuel* pellet : fuelPellets) hash.Add(*pellet);
  if (resources->player) hash.Add(*resources->player);
  hash.Bytes(&secondsSurvived, sizeof secondsSurvived);
  const size_t counts[2] = {enemies.size(), fuelPellets.size()};
  hash.Bytes(counts, sizeof counts);
  return hash.Value();
}

// Appends (times - 1) more copies of the game's enemy population, each enemy
// at a fresh spot of the spawn square drawn from the manager's engine, so
// that the world update can be measured at a multiple of the enemy count.
inline void ScaleEnemyPopulation(int times, float halfSize) {
  const size_t original = enemies.size();
  auto coordinate = [halfSize] {
    return RandomUnit(resources->randomEngine) * 2 * halfSize - halfSize;
  };
  for (int copy = 1; copy < times; ++copy) {
    for (size_t i = 0; i < original; ++i) {
      const Enemy* enemy = enemies[i];
      const float x = coordinate();
      const float z = coordinate();
      const Float3 at{x, 15, z};
      if (const auto* spin = dynamic_cast<const SpinEnemy*>(enemy)) {
        enemies.push_back(new SpinEnemy(at, {0, 0, 0}, spin->scale, spin->mesh, spin->material,
                                        spin->orbitRadius, spin->speed));
      } else if (const auto* beeline = dynamic_cast<const BeelineEnemy*>(enemy)) {
        enemies.push_back(new BeelineEnemy(at, {0, 0, 0}, beeline->scale, beeline->mesh,
                                           beeline->material, beeline->speed));
      } else if (const auto* snake = dynamic_cast<const SnakeEnemy*>(enemy)) {
        enemies.push_back(new SnakeEnemy(at, {0, 0, 0}, snake->scale, snake->mesh, snake->material,
                                         snake->bodyMesh, snake->bodyMaterial, snake->tailMesh,
                                         snake->tailMaterial, snake->speed));
      }
    }
  }
  for (Enemy* enemy : enemies) enemy->enemyList = &enemies;
}
