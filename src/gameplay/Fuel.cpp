// Fuel pellets: spin in place until the robot collects them. F5 toggles their
// lightmap, a debug view.
#include "gameplay/Fuel.h"

#include "app/InputState.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/World.h"

Fuel::Fuel(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material)
    : GameEntity(position, rotation, scale, mesh, material) {}

void Fuel::Update(float dt) {
  if (inputState != nullptr && inputState->IsKeyPressed(Key::F5)) hasLightMap = !hasLightMap;
  Rotate(0, 45, 0);
  Entity::Update(dt);
}

void CreatePellet(float x, float z) {
  auto* pellet = new Fuel({x, 15, z}, {0, 0, 0}, {1, 1, 1}, resources->meshes["fuelPellet"],
                          resources->materials["fuelPelletMat"]);
  pellet->fuel = 50;
  pellet->Rotate(20, 0, 0);
  // One full second of its own update gives the tilted, turned start pose;
  // terrain following is still off, so it stays at height 15.
  pellet->Update(1.0f);
  pellet->followsTerrain = true;
  fuelPellets.push_back(pellet);
}
