// World population: the terrain and light made once at start-up, and the new
// game that replaces the robot, the enemies and the pellets. Every random
// draw comes from the manager's engine in a fixed order, so a seed fixes the
// whole layout (the snakes' own segment counts and wander use C rand()).
// Then the playing frame's update and the draw of the near objects under
// the same rule.
#include "gameplay/World.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "assets/Mesh.h"
#include "gameplay/BeelineEnemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/GameEvents.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/SnakeEnemy.h"
#include "gameplay/SpinEnemy.h"
#include "scene/Camera.h"
#include "scene/ContactShadows.h"
#include "scene/Light.h"
#include "scene/ParticleEmitter.h"
#include "scene/Terrain.h"

std::vector<Enemy*> enemies;
std::vector<Fuel*> fuelPellets;
float secondsSurvived = 0;

namespace {

constexpr int kSpinCounts[5] = {2000, 1000, 600, 200, 100};
constexpr int kBeelineCount = 40;
constexpr int kSnakeClasses = 5;
constexpr int kSnakesPerClass = 10;
constexpr int kPelletCount = 250;

Float3 CameraPosition() { return resources->camera->WorldPosition(); }

float Unit() { return RandomUnit(resources->randomEngine); }

// Uniform in [-halfSize, halfSize).
float Coordinate(float halfSize) { return Unit() * 2 * halfSize - halfSize; }

// Half the side of the spawn square: the grid is centred on the origin.
float SpawnHalfSize() {
  const Terrain* terrain = resources->terrain;
  if (terrain == nullptr || terrain->mesh == nullptr) return 0;
  return terrain->mesh->halfExtent.x * terrain->scale.x;
}

// The robot's first update puts it on the ground under it. Its matrices show
// it there from the start, so the world behind the start menu has it in view;
// its position keeps the spawn height until that update.
void StandOnGround(Player* robot) {
  const Terrain* terrain = resources->terrain;
  if (terrain == nullptr) return;
  const Float3 spawn = robot->position;
  const Vertex ground = terrain->QuerySurface(spawn.x, spawn.y, spawn.z);
  if (ground.normal == Float3{0, 0, 0}) return;  // off the grid
  robot->position.y = ground.position.y + robot->radius;
  robot->Entity::Update(0);  // the matrices only: no driving, no fuel
  robot->position = spawn;
}

// A snake casts one blob per segment as well as its head's, once its
// segments have their place, each as wide as the segment is drawn. With the
// marks on, each blob says what a touch would do: a snake is eaten from its
// end, its head only once no segment is left, and its other segments hurt.
void AddShadows(ContactShadows& shadows, const Enemy& enemy) {
  const Player* robot = resources->player;
  const bool marked = shadows.marks && robot;
  const auto mark = [marked](bool edible) {
    if (!marked) return GroundMark::None;
    return edible ? GroundMark::Edible : GroundMark::Dangerous;
  };
  const auto* snake = dynamic_cast<const SnakeEnemy*>(&enemy);
  if (!snake) {
    shadows.Add(enemy, 1, mark(marked && RobotEats(robot->radius, enemy.radius)));
    return;
  }
  shadows.Add(enemy, 1, snake->segments.empty() ? mark(true) : GroundMark::None);
  if (snake->Stepped())
    for (size_t k = 0; k < snake->segments.size(); ++k)
      shadows.Add(*snake->segments[k], SnakeEnemy::SegmentTaper(k),
                  mark(k + 1 == snake->segments.size()));
}

void ClearPreviousGame() {
  secondsSurvived = 0;
  delete resources->player;
  resources->player = nullptr;
  DeleteEnemiesAndPellets();
}

// Each draw is its own statement: argument evaluation order is unspecified.
// Each spawn looks its meshes and materials up once for all its enemies.
void SpawnSpinEnemies(float halfSize) {
  Mesh* const mesh = resources->meshes["spinEnemy"];
  Material* const material = resources->materials["spinEnemyMat"];
  Mesh* const sawMesh = resources->meshes["saw"];
  Material* const sawMaterial = resources->materials["clawAndSawMat"];
  for (int i = 0; i < 5; ++i) {
    for (int n = 0; n < kSpinCounts[i]; ++n) {
      const float jitter = 0.5f * Unit();
      const float orbitRadius = 3.5f + 1.5f * Unit();
      const float x = Coordinate(halfSize);
      const float z = Coordinate(halfSize);
      const float s = 2.0f * i + 0.2f + jitter;
      enemies.push_back(new SpinEnemy({x, 15, z}, {0, 0, 0}, {s, s, s}, mesh, material, orbitRadius,
                                      1 / s, sawMesh, sawMaterial));
    }
  }
}

void SpawnBeelineEnemies(float halfSize) {
  Mesh* const mesh = resources->meshes["beelineEnemy"];
  Material* const material = resources->materials["beelineEnemyMat"];
  for (int n = 0; n < kBeelineCount; ++n) {
    const float x = Coordinate(halfSize);
    const float z = Coordinate(halfSize);
    const float s = 1 + 0.5f * Unit();
    const float speed = 1 + 3 * Unit();
    enemies.push_back(new BeelineEnemy({x, 15, z}, {0, 0, 0}, {s, s, s}, mesh, material, speed));
  }
}

void SpawnSnakes(float halfSize) {
  Mesh* const head = resources->meshes["snakeHead"];
  Material* const headMaterial = resources->materials["snakeHeadMat"];
  Mesh* const body = resources->meshes["snakeBody"];
  Material* const bodyMaterial = resources->materials["snakeBodyMat"];
  Mesh* const tail = resources->meshes["snakeTail"];
  Material* const tailMaterial = resources->materials["snakeTailMat"];
  for (int i = 0; i < kSnakeClasses; ++i) {
    const float base = 1 + 1.2f * i;
    for (int n = 0; n < kSnakesPerClass; ++n) {
      const float x = Coordinate(halfSize);
      const float z = Coordinate(halfSize);
      const float s = base + 0.5f * Unit();
      enemies.push_back(new SnakeEnemy({x, 15, z}, {0, 0, 0}, {s, s, s}, head, headMaterial, body,
                                       bodyMaterial, tail, tailMaterial, 1.0f));
    }
  }
}

void SpawnPellets(float halfSize) {
  for (int n = 0; n < kPelletCount; ++n) {
    const float x = Coordinate(halfSize);
    const float z = Coordinate(halfSize);
    CreatePellet(x, z);
  }
}

void CopyLightsIntoFrameConstants(float dt) {
  FrameConstants& frame = resources->frameConstants;
  const std::vector<Light*>& lights = resources->lights;
  for (size_t i = 0; i < lights.size(); ++i) {
    lights[i]->Update(dt);
    // The block has room for seven records; further lights are not shown.
    if (i < static_cast<size_t>(kMaxLightRecords)) frame.lightRecords[i] = lights[i]->record;
  }
  frame.lightCount =
      static_cast<int32_t>(std::min(lights.size(), static_cast<size_t>(kMaxLightRecords)));
}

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

// Most near enemies lie outside the view: those whose reach says so are left
// out without reading their parts, and the others' draws end before any
// call. A draw never changes the list.
void DrawNearEnemies(ContactShadows* shadows) {
  DrawCulling& culling = resources->drawCulling;
  for (Enemy* enemy : enemies) {
    if (enemy->health <= 0 || !IsNearCamera(enemy, kEnemyNearRadii)) continue;
    if (!culling.Outside(enemy->WorldPosition(), enemy->DrawReach()) || !culling.SkipsWhole(*enemy))
      enemy->Draw();
    if (shadows) AddShadows(*shadows, *enemy);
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

void CopyCameraIntoObjectConstants() {
  resources->objectConstants.view = resources->camera->view;
  resources->objectConstants.projection = resources->camera->projection;
}

void DeleteEnemiesAndPellets() {
  for (Enemy*& enemy : enemies) {
    delete enemy;
    enemy = nullptr;
  }
  enemies.clear();
  for (Fuel*& pellet : fuelPellets) {
    delete pellet;
    pellet = nullptr;
  }
  fuelPellets.clear();
}

void CreateTerrainAndLight() {
  resources->terrain = new Terrain(kTerrainScale, true, kTerrainName, 300, 300);

  auto* light = new Light({400, 500, 600}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr);
  light->record.ambientColor = {0.2f, 0.2f, 0.2f, 1};
  light->record.diffuseColor = {1, 1, 1, 1};
  light->record.lightPosition = {400, 500, 600};
  light->record.lightParam = 1.0f;
  light->record.lightParamVector = {1, 0, 0, 1};
  light->facesCamera = true;
  resources->lights.push_back(light);
}

void PopulateNewGame() {
  ClearPreviousGame();
  // Both lists get their room once (clearing them keeps it).
  enemies.reserve(size_t(kSpinCounts[0] + kSpinCounts[1] + kSpinCounts[2] + kSpinCounts[3] +
                         kSpinCounts[4] + kBeelineCount + kSnakeClasses * kSnakesPerClass));
  fuelPellets.reserve(kPelletCount);
  const float halfSize = SpawnHalfSize();
  SpawnSpinEnemies(halfSize);
  SpawnBeelineEnemies(halfSize);
  SpawnSnakes(halfSize);
  for (Enemy* enemy : enemies) enemy->enemyList = &enemies;
  SpawnPellets(halfSize);

  resources->player = new Player({0, 15, 0}, {0, 0, 0}, {1.1f, 1.1f, 1.1f},
                                 resources->meshes["cogmire"], resources->materials["cogmireMat"]);
  StandOnGround(resources->player);
  if (resources->camera != nullptr) resources->camera->SetTarget(resources->player);
}

bool IsNearCamera(const Entity* entity, float radii) {
  return Distance(entity->WorldPosition(), CameraPosition()) < radii * entity->radius;
}

void UpdateWorld(float dt) {
  CopyLightsIntoFrameConstants(dt);
  CopyCameraIntoObjectConstants();
  UpdateAndRetireEmitters(dt);
  resources->player->Update(dt);
  resources->terrain->Update(dt);
  UpdateNearEnemies(dt);
  UpdateAndCollectPellets(dt);
}

void DrawWorldObjects() {
  ContactShadows* shadows = resources->contactShadows;
  DrawCulling& culling = resources->drawCulling;
  culling.Begin(resources->objectConstants, resources->vertexShader);
  resources->player->Draw();
  if (shadows) shadows->Add(*resources->player);
  DrawNearEnemies(shadows);
  for (Fuel* pellet : fuelPellets) {
    if (!IsNearCamera(pellet, kPelletNearRadii)) continue;
    pellet->Draw();
    if (shadows) shadows->Add(*pellet);
  }
  culling.End();
}
