// Circles its spawn point at a fixed radius, turning twice as fast as it
// circles, and spins three saws.
#pragma once

#include "gameplay/Enemy.h"

class SpinEnemy : public Enemy {
 public:
  SpinEnemy(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material,
            float orbitRadius, float speed);
  void Update(float dt) override;

  float orbitTime = 0;
  float orbitRadius = 0;
  Float3 orbitCentre;
};
