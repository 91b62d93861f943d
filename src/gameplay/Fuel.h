// A spinning fuel pellet; the game flow collects it on contact.
#pragma once

#include "scene/Entity.h"

class Fuel : public GameEntity {
 public:
  Fuel(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material);
  void Update(float dt) override;
};

// One pellet at (x, 15, z), appended to fuelPellets.
void CreatePellet(float x, float z);
