// What happens in play that the player should hear about: the gameplay code
// reports each event where it happens, and whoever listens (the game's
// sounds) decides what to do with it. The resource manager holds the one
// listener; without one nothing is reported.
#pragma once

#include "platform/Math.h"

class GameEvents {
 public:
  virtual ~GameEvents() = default;
  // The robot ate a spin or beeline enemy, or a snake's head, of this scale.
  virtual void EnemyEaten(Float3 where, float enemyScale) = 0;
  virtual void SegmentEaten(Float3 where) = 0;
  virtual void Hurt(Float3 where) = 0;
  virtual void PelletCollected(Float3 where) = 0;
  virtual void Explosion(Float3 where) = 0;
};

// The listener of the resource manager, or null.
GameEvents* Events();
