// The common base of the three enemy kinds: a speed, the game's enemy list,
// and the size rule of a contact with the robot.
#pragma once

#include <cstddef>
#include <vector>

#include "scene/Entity.h"

// Whether a touch between the robot and an enemy of that radius eats the
// enemy (a tie goes to the robot) rather than hurting the robot: the contact
// and the ground marks ask the same question.
inline bool RobotEats(float robotRadius, float enemyRadius) { return robotRadius >= enemyRadius; }

class Enemy : public GameEntity {
 public:
  Enemy(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material);
  ~Enemy() override;  // slot 18

  virtual void ContactPlayer();  // slot 19

  // NOTE: parts and segments get their place in the first step; until then
  // their matrices hold their local offsets, about the origin under the
  // ground, so an enemy that has not stepped (behind the start menu) draws
  // its body alone.
  void Draw() override;
  bool Stepped() const { return age != 0; }

  // A radius about the world translation that holds the box of every draw
  // Draw makes, or 0 when the kind keeps none: the draw walk may then leave
  // the enemy out without reading it when that sphere is outside the view.
  virtual float DrawReach() const;  // slot 20

  float speed = 0;
  std::vector<Enemy*>* enemyList = nullptr;
};

// An explosion emitter at position, appended to the manager's emitters.
void SpawnExplosion(Float3 position);
