// Drives straight at the robot, keeps its distance from other enemies, and
// spins two claws. Its model faces local +x.
#pragma once

#include "gameplay/Enemy.h"

struct EnemyWalkPositions;

class BeelineEnemy : public Enemy {
 public:
  BeelineEnemy(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material,
               float speed);
  ~BeelineEnemy() override;
  void Update(float dt) override;

  static constexpr size_t kPartBytes = sizeof(InPlaceParts<2>);

 private:
  void KeepApart();
  void KeepApartInWalk(Float3 here, const EnemyWalkPositions& walk);
  void PushAwayFrom(Float3 here, Float3 other);
  void Chase();

  InPlaceParts<2> claws;  // last: the enemy's own fields come first
};
