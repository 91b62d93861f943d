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

// The near test reads an object's world translation and radius, which share
// its first cache line. Four thousand enemies spread over megabytes make the
// walk wait on memory, so that line is requested some entries ahead.
void PrefetchNearTest(const Entity* entity) { __builtin_prefetch(&entity->world.m[1][3]); }

// What the near test and the beelines' spacing rule read of every enemy, its
// world translation and radius (and the draw walk its reach), kept in list
// order in compact arrays: the walks test four thousand entries of a few
// bytes instead of four thousand objects spread over megabytes. An enemy
// changes only in its own update, and each update is followed by a fresh
// take of its entry; a walk first takes again every entry whose list slot
// holds another object than it was taken from, and a new game drops every
// entry.
class NearTestCopy {
 public:
  void Drop() {
    who.clear();
    ++drops;
  }
  // Counts the drops: a walk that sees it change tests its later entries again.
  uint64_t Drops() const { return drops; }

  // Every entry of the list as its enemy stands now.
  void Verify() {
    FitTheList();
    for (size_t i = 0; i < enemies.size(); ++i)
      if (who[i] != enemies[i]) Take(i);
  }

  // Verify, then NearFrom(0, out), in one pass: a take changes its own entry alone.
  void VerifyAndFindNear(std::vector<uint32_t>* out) {
    FitTheList();
    const Float3 camera = CameraPosition();
    for (size_t i = 0; i < enemies.size(); ++i) {
      if (who[i] != enemies[i]) Take(i);
      if (Near(i, camera)) out->push_back(uint32_t(i));
    }
  }

  // Appends the indices from `from` on whose entries pass the near test.
  void NearFrom(size_t from, std::vector<uint32_t>* out) {
    if (who.size() < enemies.size()) Grow();  // an update appended to the list
    const Float3 camera = CameraPosition();
    for (size_t i = from; i < enemies.size(); ++i)
      if (Near(i, camera)) out->push_back(uint32_t(i));
  }

  // What an entry holds of its enemy.
  struct Entry {
    float x = 0, y = 0, z = 0, radius = 0, reach = 0;
  };
  static Entry EntryOf(const Enemy* enemy) {
    if (!enemy) return {};
    const Float3 p = enemy->WorldPosition();
    return {p.x, p.y, p.z, enemy->radius, enemy->DrawReach()};
  }

  // After entry `index`'s enemy changed (its update).
  void Take(size_t index) {
    if (index >= who.size()) Grow();
    const Entry entry = EntryOf(enemies[index]);
    who[index] = enemies[index];
    present[index] = enemies[index] != nullptr;
    x[index] = entry.x;
    y[index] = entry.y;
    z[index] = entry.z;
    radius[index] = entry.radius;
    reach[index] = entry.reach;
  }

  // Whether entry index's enemy draws wholly outside the view, on its reach.
  bool OutsideView(const DrawCulling& culling, size_t index) const {
    return culling.Outside({x[index], y[index], z[index]}, reach[index]);
  }

  // The update walk: beelines read the copy through WalkPositionsOf.
  void BeginWalk() {
    walking = true;
    view.current = 0;
  }
  void EndWalk() { walking = false; }
  void At(size_t index) { view.current = index; }

  const EnemyWalkPositions* For(const std::vector<Enemy*>* list) {
    if (!walking || list != &enemies) return nullptr;
    if (who.size() != enemies.size()) Verify();  // dropped, or an update appended
    view.x = x.data();
    view.y = y.data();
    view.z = z.data();
    view.present = present.data();
    view.count = enemies.size();
    return &view;
  }

 private:
  // The near test on entry i: the same floats as the enemy's own distance to
  // the camera and radius give.
  bool Near(size_t i, Float3 camera) const {
    return present[i] && Distance(Float3{x[i], y[i], z[i]}, camera) < kEnemyNearRadii * radius[i];
  }

  // One entry for each slot of the list, as long or short as it is now.
  void FitTheList() {
    if (who.size() < enemies.size()) Grow();
    who.resize(enemies.size());
  }

  // Room for every slot of the list; the new entries are taken at once.
  void Grow() {
    const size_t from = who.size(), count = std::max(enemies.size(), from);
    who.resize(count);
    for (std::vector<float>* values : {&x, &y, &z, &radius, &reach}) values->resize(count);
    present.resize(count);
    constexpr size_t kAhead = 16;
    for (size_t i = from; i < count; ++i) {
      if (i + kAhead < count && enemies[i + kAhead]) PrefetchNearTest(enemies[i + kAhead]);
      Take(i);
    }
  }

  std::vector<const Enemy*> who;  // the object each entry was taken from
  std::vector<float> x, y, z, radius, reach;
  std::vector<uint8_t> present;  // 0 for a null slot
  EnemyWalkPositions view{nullptr, nullptr, nullptr, nullptr, 0, 0};
  bool walking = false;
  uint64_t drops = 0;
};

NearTestCopy nearCopy;

void PrefetchLines(const void* object, size_t bytes) {
  constexpr uintptr_t kLine = 64;
  const uintptr_t start = reinterpret_cast<uintptr_t>(object) & ~(kLine - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(object) + bytes;
  for (uintptr_t line = start; line < end; line += kLine)
    __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// The near entries of a walk, in list order, found on the copy.
void FindNearEntries(std::vector<uint32_t>* near) {
  if (near->capacity() < enemies.size()) near->reserve(enemies.size());
  near->clear();
  nearCopy.VerifyAndFindNear(near);
}

// A near enemy's update reads all of it, its parts and the ground under it,
// and its draw reads its matrix, child list and drawing fields and those of
// its parts. After a frame's drawing these are back in memory, and each is
// found through the one before, so a walk requests the lines of the next
// near enemies in three steps, a turn apart: the object; then its part or
// child list (and for the update the ground cell); then the parts.
//
// What an enemy's update reads.
struct UpdateLines {
  static constexpr size_t kEnemyBytes = 512;  // the largest enemy, in whole lines
  // Parts held inside an enemy follow its own fields and are fetched as parts.
  static_assert(sizeof(SpinEnemy) - SpinEnemy::kPartBytes <= kEnemyBytes &&
                sizeof(BeelineEnemy) - BeelineEnemy::kPartBytes <= kEnemyBytes &&
                sizeof(SnakeEnemy) <= kEnemyBytes);

  // The entity's update fields, then the enemy kind's own, leaving out the
  // drawing-only lines between them.
  static void Object(const Enemy* enemy) {
    PrefetchLines(enemy, enemy->UpdateBytes());
    PrefetchLines(reinterpret_cast<const char*>(enemy) + sizeof(Entity),
                  kEnemyBytes - sizeof(Entity));
  }

  static void Lists(const Enemy* enemy) {
    __builtin_prefetch(enemy->parts.data());
    __builtin_prefetch(enemy->children.data());
    if (enemy->followsTerrain && resources->terrain)
      resources->terrain->PrefetchSurface(enemy->position.x, enemy->position.z);
  }

  static void Parts(const Enemy* enemy) {
    for (const Entity* part : enemy->parts) PrefetchLines(part, part->UpdateBytes());
  }
};

// The near entries of a walk; kept to keep their room.
std::vector<uint32_t> nearEntries;

// The update walk. An update may change the list: it may kill a later enemy
// (each turn reads the health itself), append one (the new slots are tested
// as the walk reaches the old end) or, saying so, move one (the entries after
// the turn are tested again).
template <class Turn>
void WalkNearEnemies(std::vector<uint32_t>& near, Turn turn) {
  uint64_t drops = nearCopy.Drops();
  size_t tested = enemies.size();
  for (size_t j = 0; j < near.size(); ++j) {
    if (j + 3 < near.size()) UpdateLines::Object(enemies[near[j + 3]]);
    if (j + 2 < near.size()) UpdateLines::Lists(enemies[near[j + 2]]);
    if (j + 1 < near.size()) UpdateLines::Parts(enemies[near[j + 1]]);
    turn(near[j]);
    if (nearCopy.Drops() != drops) {
      drops = nearCopy.Drops();
      nearCopy.Verify();
      const size_t i = near[j];
      near.resize(j + 1);
      nearCopy.NearFrom(i + 1, &near);
      tested = enemies.size();
    } else if (enemies.size() > tested) {
      if (near.capacity() < enemies.size()) near.reserve(enemies.size());
      nearCopy.NearFrom(tested, &near);
      tested = enemies.size();
    }
  }
}

// What an enemy's draw reads, up to the view test that skips most of them.
struct DrawLines {
  static void Entity(const ::Entity* entity) {
    PrefetchLines(&entity->world, sizeof(entity->world));
    __builtin_prefetch(&entity->children);
    __builtin_prefetch(&entity->material);
    __builtin_prefetch(&entity->opacity);
  }

  // The health too: the turn reads it.
  static void Object(const Enemy* enemy) {
    Entity(enemy);
    __builtin_prefetch(&enemy->health);
  }
  static void Lists(const Enemy* enemy) { __builtin_prefetch(enemy->children.data()); }
  static void Parts(const Enemy* enemy) {
    for (const ::Entity* child : enemy->children) Entity(child);
  }
};

// What the draw walk reads of an enemy it leaves out in full: the health,
// the first line for the shadow, the material and the shown flag.
void PrefetchWholeSkip(const Enemy* enemy) {
  __builtin_prefetch(enemy);
  __builtin_prefetch(&enemy->health);
  __builtin_prefetch(&enemy->material);
  __builtin_prefetch(&enemy->visible);
}

// Whether each near entry of the draw walk lies outside the view in full.
std::vector<uint8_t> nearOutside;

// Most near enemies lie outside the view: those whose reach says so are left
// out without reading them or their parts, and the others' draws end before
// any call. A draw never changes the list.
void DrawNearEnemies(ContactShadows* shadows) {
  DrawCulling& culling = resources->drawCulling;
  std::vector<uint32_t>& near = nearEntries;
  FindNearEntries(&near);
  nearOutside.resize(near.size());
  for (size_t j = 0; j < near.size(); ++j) nearOutside[j] = nearCopy.OutsideView(culling, near[j]);
  for (size_t j = 0; j < near.size(); ++j) {
    if (j + 3 < near.size()) {
      const Enemy* ahead = enemies[near[j + 3]];
      nearOutside[j + 3] ? PrefetchWholeSkip(ahead) : DrawLines::Object(ahead);
    }
    if (j + 2 < near.size() && !nearOutside[j + 2]) DrawLines::Lists(enemies[near[j + 2]]);
    if (j + 1 < near.size() && !nearOutside[j + 1]) DrawLines::Parts(enemies[near[j + 1]]);
    Enemy* enemy = enemies[near[j]];
    if (enemy->health <= 0) continue;
    if (!nearOutside[j] || !culling.SkipsWhole(*enemy)) enemy->Draw();
    if (shadows) AddShadows(*shadows, *enemy);
  }
}

void UpdateNearEnemies(float dt) {
  std::vector<uint32_t>& near = nearEntries;
  nearCopy.BeginWalk();
  FindNearEntries(&near);
  WalkNearEnemies(near, [dt](size_t i) {
    // By index: an enemy's update may append to the list it lives in.
    Enemy* enemy = enemies[i];
    if (enemy->health <= 0) return;
    nearCopy.At(i);
    enemy->Update(dt);
    nearCopy.Take(i);
  });
  nearCopy.EndWalk();
}

// From the back, so removing a collected pellet never skips the next one.
void UpdateAndCollectPellets(float dt) {
  Player* player = resources->player;
  constexpr size_t kAhead = 8;
  for (size_t i = fuelPellets.size(); i-- > 0;) {
    if (i >= kAhead) PrefetchNearTest(fuelPellets[i - kAhead]);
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
  // The next enemies may take the same addresses.
  nearCopy.Drop();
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

void EnemiesChangedOutsideTheirUpdates() { nearCopy.Drop(); }

const EnemyWalkPositions* WalkPositionsOf(const std::vector<Enemy*>* list) {
  return nearCopy.For(list);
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
