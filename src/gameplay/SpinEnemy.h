// Circles its spawn point at a fixed radius, turning twice as fast as it
// circles, and spins three saws.
#pragma once

#include "gameplay/Enemy.h"

class SpinEnemy final : public Enemy {
 public:
  SpinEnemy(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material,
            float orbitRadius, float speed);
  // The same with the saws' mesh and material given: looked up once by a
  // caller that makes many spin enemies.
  SpinEnemy(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material,
            float orbitRadius, float speed, Mesh* sawMesh, Material* sawMaterial);
  void Update(float dt) override;
  // NOTE: kept from the body and saws as made; the saws keep their place,
  // scale and material, and the body its meshes.
  float DrawReach() const override;

  float orbitTime = 0;
  float orbitRadius = 0;
  Float3 orbitCentre;

 private:
  // The reach per unit of the largest scale; 0 when a box or material is missing.
  float ReachPerScale() const;

  float reachPerScale = 0;
};
