// World population: the terrain and light of LoadWorld, the counts and size
// classes of NewGame, the fixed order of its random draws, and that a restart
// leaves exactly one population and one exhaust behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "GameplayTestWorld.h"
#include "gameplay/BeelineEnemy.h"
#include "gameplay/SnakeEnemy.h"
#include "gameplay/SpinEnemy.h"
#include "gameplay/WorldDraw.h"
#include "gameplay/WorldUpdate.h"
#include "scene/Light.h"
#include "scene/Terrain.h"

namespace {

constexpr float kHalfExtent = 64;  // of the terrain mesh; the terrain scales x by 3
// 64 * 3 = 192, so x and z coordinates run from -192 to 192.
constexpr float kL = kHalfExtent * 3;

// Loads a complete game for each test. LoadWorld has already built a population when SetUp sets
// the terrain's extent, so a test that compares exact positions calls NewGame first to have them
// drawn with that extent.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game = std::make_unique<DemoGame>(&world.os, &world.gpu);
    game->LoadWorld();
    world.manager->terrain->mesh->halfExtent.x = kHalfExtent;
  }
  // The game's teardown deletes the manager and the input state.
  void TearDown() override { game.reset(); }

  // Keeps the order of the enemies list, which the tests that look enemies up by index depend on.
  // A class derived from Kind would be found as well.
  template <typename Kind>
  std::vector<Kind*> All() const {
    std::vector<Kind*> found;
    for (Enemy* enemy : enemies) {
      if (auto* kind = dynamic_cast<Kind*>(enemy)) found.push_back(kind);
    }
    return found;
  }

  // Declared before game, which is given pointers into it, so it is built first and destroyed
  // last.
  GameplayTestWorld world;
  std::unique_ptr<DemoGame> game;
};

// The world translations of the objects one DrawWorldObjects call uploads.
std::vector<Float3> DrawnPlaces(RecordingGpu& gpu) {
  // Forgets the uploads recorded so far, so that the places come from this one draw.
  gpu.calls.clear();
  DrawWorldObjects();
  std::vector<Float3> places;
  for (const GpuCall* call : gpu.Find("UpdateSubresource")) {
    // Object blocks are told from other uploads by their size alone; another block of the same
    // size would be taken for an object.
    if (call->bytes.size() != sizeof(ObjectConstants)) continue;
    ObjectConstants block;
    std::memcpy(&block, call->bytes.data(), sizeof block);
    // The translation sits in the fourth column of the uploaded matrix, so x, y and z are the last
    // entries of its first three rows.
    places.push_back({block.world.m[0][3], block.world.m[1][3], block.world.m[2][3]});
  }
  return places;
}

// Compares without tolerance, so a place matches just when the upload carries the same floats as
// the object.
bool Contains(const std::vector<Float3>& places, Float3 place) {
  return std::find(places.begin(), places.end(), place) != places.end();
}

// Takes one 32-bit number from the engine and scales it by 2 to the power -32. The conversion to
// float rounds the highest numbers up, so the result can be exactly 1. One engine step per call is
// what makes the discard counts below come out right.
float Draw(std::mt19937& engine) { return static_cast<float>(engine()) * 0x1p-32f; }
// Spreads a draw evenly over the terrain: 0 gives -192, 0.5 gives 0.
float Coordinate(std::mt19937& engine) { return Draw(engine) * 2 * kL - kL; }

TEST_F(WorldTest, LoadWorldMakesTheTerrainTheLightAndAGame) {
  const Terrain* terrain = world.manager->terrain;
  EXPECT_EQ(terrain->scale, (Float3{3, 0.45f, 3}));
  EXPECT_EQ(terrain->shaderParams[0], 300.0f);
  EXPECT_EQ(terrain->shaderParams[1], 300.0f);

  ASSERT_EQ(world.manager->lights.size(), 1u);
  const Light* light = world.manager->lights[0];
  EXPECT_EQ(light->position, (Float3{400, 500, 600}));
  EXPECT_TRUE(light->facesCamera);
  EXPECT_EQ(light->record.ambientColor.x, 0.2f);
  EXPECT_EQ(light->record.diffuseColor.w, 1.0f);
  EXPECT_EQ(light->record.lightPosition, (Float3{400, 500, 600}));
  EXPECT_EQ(light->record.lightParam, 1.0f);
  EXPECT_EQ(light->record.lightParamVector.x, 1.0f);
  EXPECT_EQ(light->record.lightParamVector.y, 0.0f);
  EXPECT_EQ(light->record.lightParamVector.w, 1.0f);

  // 3900 spin, 40 beeline and 50 snake enemies.
  EXPECT_EQ(enemies.size(), 3990u);
  EXPECT_NE(world.manager->player, nullptr);
}

TEST_F(WorldTest, NewGameBuildsOnePopulationAndOneRobot) {
  // Dirties the state and then starts two games in a row, so a value that is not reset or a list
  // that is not emptied shows up as a wrong number below.
  secondsSurvived = 12;
  world.manager->player->fuel = 3;
  game->NewGame();
  game->NewGame();

  EXPECT_EQ(secondsSurvived, 0.0f);
  EXPECT_EQ(All<SpinEnemy>().size(), 3900u);
  EXPECT_EQ(All<BeelineEnemy>().size(), 40u);
  EXPECT_EQ(All<SnakeEnemy>().size(), 50u);
  EXPECT_EQ(enemies.size(), 3990u);
  EXPECT_EQ(fuelPellets.size(), 250u);
  for (const Enemy* enemy : enemies) EXPECT_EQ(enemy->enemyList, &enemies);

  const Player* robot = world.manager->player;
  ASSERT_NE(robot, nullptr);
  EXPECT_EQ(robot->fuel, 200.0f);
  EXPECT_EQ(robot->maxFuel, 200.0f);
  EXPECT_EQ(robot->position, (Float3{0, 15, 0}));
  EXPECT_EQ(robot->scale, (Float3{1.1f, 1.1f, 1.1f}));
  EXPECT_EQ(robot->mesh, world.manager->meshes["cogmire"]);
  EXPECT_EQ(world.camera->target, robot);
}

TEST_F(WorldTest, RestartsKeepOneExhaustAndThePreviousExplosions) {
  // The explosion is added after the first robot's exhaust. Each restart removes the old exhaust
  // and appends a new one, which leaves the explosion first and the current exhaust at index 1.
  SpawnExplosion({1, 2, 3});
  for (int i = 0; i < 20; ++i) game->NewGame();
  ASSERT_EQ(world.manager->emitters.size(), 2u);
  EXPECT_EQ(world.ExplosionCount(), 1u);
  EXPECT_EQ(world.manager->emitters[1], world.manager->player->Exhaust());
}

TEST_F(WorldTest, SizeClassesAndSpeedsFollowTheTables) {
  const std::vector<SpinEnemy*> spin = All<SpinEnemy>();
  // Running totals of the class sizes 2000, 1000, 600, 200 and 100: class i holds the enemies from
  // classStart[i] up to, but not including, classStart[i + 1].
  const int classStart[] = {0, 2000, 3000, 3600, 3800, 3900};
  for (int i = 0; i < 5; ++i) {
    for (int n = classStart[i]; n < classStart[i + 1]; ++n) {
      const SpinEnemy* enemy = spin[n];
      const float s = enemy->scale.x;
      // A class spans 0.5 above 2i + 0.2, so class 0 runs from 0.2 to 0.7 and class 4 from 8.2 to
      // 8.7. The 1e-5 allows for float rounding. ASSERT ends the test at the first miss, where
      // EXPECT could report thousands.
      ASSERT_GE(s, 2.0f * i + 0.2f - 1e-5f) << n;
      ASSERT_LT(s, 2.0f * i + 0.7f + 1e-5f) << n;
      // Larger enemies are slower: a scale of 0.5 gives speed 2.
      ASSERT_EQ(enemy->speed, 1 / s) << n;
      // NOTE: 3.5 + 1.5 u rounds to exactly 5 for the draws nearest 1.
      ASSERT_GE(enemy->orbitRadius, 3.5f);
      ASSERT_LE(enemy->orbitRadius, 5.0f);
      ASSERT_GE(enemy->orbitCentre.x, -kL);
      ASSERT_LT(enemy->orbitCentre.z, kL);
      ASSERT_EQ(enemy->orbitCentre.y, 15.0f);
    }
  }
  for (const BeelineEnemy* enemy : All<BeelineEnemy>()) {
    EXPECT_GE(enemy->scale.x, 1.0f);
    EXPECT_LE(enemy->scale.x, 1.5f);
    EXPECT_GE(enemy->speed, 1.0f);
    EXPECT_LE(enemy->speed, 4.0f);
  }
  const std::vector<SnakeEnemy*> snakes = All<SnakeEnemy>();
  for (size_t n = 0; n < snakes.size(); ++n) {
    // The integer division puts ten snakes in each size class, so the base scales are 1, 2.2, 3.4,
    // 4.6 and 5.8.
    const float base = 1 + 1.2f * static_cast<float>(n / 10);
    EXPECT_GE(snakes[n]->scale.x, base - 1e-5f) << n;
    EXPECT_LT(snakes[n]->scale.x, base + 0.5f + 1e-5f) << n;
    EXPECT_EQ(snakes[n]->speed, 1.0f);
    EXPECT_GE(snakes[n]->segments.size(), 3u);
    EXPECT_LE(snakes[n]->segments.size(), 6u);
  }
}

TEST_F(WorldTest, RandomDrawsComeInTheirFixedOrder) {
  // The game's engine and the test's own start from the same seed, so the test can repeat the
  // draws and compare results. An added, removed or reordered draw in NewGame shifts the values
  // that follow it.
  world.manager->randomEngine.seed(2024);
  game->NewGame();
  std::mt19937 engine(2024);

  // First spin enemy: jitter, orbit radius, x, z, then its start time.
  const float jitter = 0.5f * Draw(engine);
  const float orbitRadius = 3.5f + 1.5f * Draw(engine);
  const float x = Coordinate(engine);
  const float z = Coordinate(engine);
  const float orbitTime = Draw(engine) * 30;
  const auto* first = dynamic_cast<const SpinEnemy*>(enemies[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->position.x, x);
  EXPECT_FLOAT_EQ(first->position.z, z);
  EXPECT_EQ(first->position.y, 15.0f);
  EXPECT_FLOAT_EQ(first->scale.x, 0.2f + jitter);
  EXPECT_FLOAT_EQ(first->orbitRadius, orbitRadius);
  EXPECT_FLOAT_EQ(first->orbitTime, orbitTime);
  // The sixth draw is already the second enemy's jitter, which shows that the first one took
  // exactly five.
  EXPECT_FLOAT_EQ(enemies[1]->scale.x, 0.2f + 0.5f * Draw(engine));

  // First beeline enemy: x, z, scale, speed after the 3,900 spin enemies.
  engine.seed(2024);
  // Skips five draws for each spin enemy, 19,500 in all. The beeline enemies follow them in the
  // list, from index 3900.
  engine.discard(3900 * 5);
  const float bx = Coordinate(engine);
  const float bz = Coordinate(engine);
  const float bs = 1 + 0.5f * Draw(engine);
  const float bspeed = 1 + 3 * Draw(engine);
  const Enemy* beeline = enemies[3900];
  EXPECT_FLOAT_EQ(beeline->position.x, bx);
  EXPECT_FLOAT_EQ(beeline->position.z, bz);
  EXPECT_FLOAT_EQ(beeline->scale.x, bs);
  EXPECT_FLOAT_EQ(beeline->speed, bspeed);

  // First snake: x, z, scale; first pellet: x, z.
  engine.seed(2024);
  // Four more draws for each of the 40 beeline enemies bring the total to 19,660; the snakes start
  // at index 3940.
  engine.discard(3900 * 5 + 40 * 4);
  const float sx = Coordinate(engine);
  const float sz = Coordinate(engine);
  const float ss = 1 + 0.5f * Draw(engine);
  EXPECT_FLOAT_EQ(enemies[3940]->position.x, sx);
  EXPECT_FLOAT_EQ(enemies[3940]->position.z, sz);
  EXPECT_FLOAT_EQ(enemies[3940]->scale.x, ss);
  // The first snake's three draws are used up above, so 49 snakes remain. An extra draw from this
  // engine, say for a snake's number of segments, would misplace the pellets.
  engine.discard(49 * 3);
  const float px = Coordinate(engine);
  const float pz = Coordinate(engine);
  EXPECT_FLOAT_EQ(fuelPellets[0]->position.x, px);
  EXPECT_FLOAT_EQ(fuelPellets[0]->position.z, pz);
  EXPECT_EQ(fuelPellets[0]->position.y, 15.0f);
}

// Parts and segments take their place in their enemy's first step; before
// it (behind the start menu) only bodies, pellets and the robot are drawn.
TEST_F(WorldTest, DrawnObjectsStandWhereTheyAreBeforeAndAfterTheFirstStep) {
  // Gives the object uploads a buffer to go to, sized for the very block that DrawnPlaces looks
  // for.
  world.device->CreateBuffer(
      {sizeof(ObjectConstants), Usage::Default, BindFlag::ConstantBuffer, 0, 0, 0}, nullptr,
      &world.manager->objectConstantBuffer);
  // On real ground NewGame places the robot's wheels; this world has none.
  world.manager->player->Entity::Update(0);
  const std::vector<Float3> before = DrawnPlaces(world.gpu);
  ASSERT_FALSE(before.empty());
  // Lists the places that may be drawn before the first step. Enemy parts and segments are left
  // out on purpose, so one drawn too early fails unless it happens to share a listed place. The
  // check goes one way: a listed object need not be drawn.
  std::vector<Float3> standing{world.manager->player->WorldPosition()};
  for (const Entity* wheel : world.manager->player->children)
    standing.push_back(wheel->WorldPosition());
  for (const Enemy* enemy : enemies) standing.push_back(enemy->WorldPosition());
  for (const Fuel* pellet : fuelPellets) standing.push_back(pellet->WorldPosition());
  for (const Float3& place : before)
    EXPECT_TRUE(Contains(standing, place)) << place.x << ", " << place.y << ", " << place.z;

  UpdateWorld(0.01f);
  const std::vector<Float3> after = DrawnPlaces(world.gpu);
  const std::vector<SpinEnemy*> spins = All<SpinEnemy>();
  // Looks for one spin enemy that was drawn, since the draw need not include them all, and then
  // requires each of its parts to be drawn where it now stands.
  const auto drawn = std::find_if(spins.begin(), spins.end(), [&](const SpinEnemy* spin) {
    return Contains(after, spin->WorldPosition());
  });
  ASSERT_NE(drawn, spins.end());
  for (const Entity* saw : (*drawn)->parts) EXPECT_TRUE(Contains(after, saw->WorldPosition()));
}

}  // namespace
