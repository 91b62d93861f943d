// Drives straight at the robot, keeps its distance from other enemies, and
// spins two claws. Its model faces local +x.
#pragma once

#include "gameplay/Enemy.h"

class BeelineEnemy : public Enemy {
 public:
  BeelineEnemy(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material,
               float speed);
  void Update(float dt) override;

 private:
  void KeepApart();
  void PushAwayFrom(Float3 here, Float3 other);
  void Chase();
};
