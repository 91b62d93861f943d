// The playing frame's world update after the clock and the cursor, in the
// game's order: the constant blocks, the emitters, the robot and the
// terrain, the near enemies in list order, then the pellets from the back.
#include "gameplay/WorldUpdate.h"

#include <cstddef>
#include <vector>

#include "gameplay/Enemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/GameEvents.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/World.h"
#include "scene/Light.h"
#include "scene/ParticleEmitter.h"
#include "scene/Terrain.h"

namespace {

void UpdateAndRetireEmitters(float dt) {
  std::vector<ParticleEmitter*>& emitters = resources->emitters;
  for (ParticleEmitter* emitter : emitters) emitter->Update(dt);
  for (size_t i = emitters.size(); i-- > 0;) {
    if (emitters[i]->Expired()) {
      delete emitters[i];
      emitters.erase(emitters.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

// By index: an update may append to the list (the new enemies are tested
// when the walk reaches them) or kill or move a later enemy (each turn
// tests its enemy as it stands then).
void UpdateNearEnemies(float dt) {
  for (size_t i = 0; i < enemies.size(); ++i) {
    Enemy* enemy = enemies[i];
    if (enemy->health > 0 && IsNearCamera(enemy, kEnemyNearRadii)) enemy->Update(dt);
  }
}

// From the back, so removing a collected pellet never skips the next one.
void UpdateAndCollectPellets(float dt) {
  Player* player = resources->player;
  for (size_t i = fuelPellets.size(); i-- > 0;) {
    Fuel* pellet = fuelPellets[i];
    if (IsNearCamera(pellet, kPelletNearRadii)) pellet->Update(dt);
    if (pellet->Collides(player)) {
      player->AddFuel(pellet->fuel);
      if (GameEvents* events = Events()) events->PelletCollected(pellet->WorldPosition());
      delete pellet;
      fuelPellets.erase(fuelPellets.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

}  // namespace

void UpdateWorld(float dt) {
  CopyLightsIntoFrameConstants(dt);
  CopyCameraIntoObjectConstants();
  UpdateAndRetireEmitters(dt);
  resources->player->Update(dt);
  resources->terrain->Update(dt);
  UpdateNearEnemies(dt);
  UpdateAndCollectPellets(dt);
}
