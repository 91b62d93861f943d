// The terrain and light made once at start-up, and the new game that
// replaces the robot, the enemies and the pellets. Every random draw comes
// from the manager's engine in a fixed order, so a seed fixes the whole
// layout (the snakes' own segment counts and wander use C rand()).
#include "gameplay/WorldPopulation.h"

#include <cstddef>

#include "assets/Mesh.h"
#include "gameplay/BeelineEnemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/SnakeEnemy.h"
#include "gameplay/SpinEnemy.h"
#include "gameplay/World.h"
#include "scene/Camera.h"
#include "scene/Light.h"
#include "scene/Terrain.h"

namespace {

constexpr int kSpinCounts[5] = {2000, 1000, 600, 200, 100};
constexpr int kBeelineCount = 40;
constexpr int kSnakeClasses = 5;
constexpr int kSnakesPerClass = 10;
constexpr int kPelletCount = 250;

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

}  // namespace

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
