// The game's lists and survival clock, and the near rule that decides what
// the update and the draw walks visit.
#include "gameplay/World.h"

#include "gameplay/ResourceManager.h"
#include "scene/Camera.h"
#include "scene/Entity.h"

std::vector<Enemy*> enemies;
std::vector<Fuel*> fuelPellets;
float secondsSurvived = 0;

bool IsNearCamera(const Entity* entity, float radii) {
  return Distance(entity->WorldPosition(), resources->camera->WorldPosition()) <
         radii * entity->radius;
}
