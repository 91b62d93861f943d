// Beeline enemy: chase and facing, separation from every other enemy (dead
// ones too), claw spin, and contact at the end of its update.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "GameplayTestWorld.h"
#include "gameplay/BeelineEnemy.h"

namespace {

class BeelineEnemyTest : public ::testing::Test {
 protected:
  void SetUp() override { robot = world.MakeRobot({0, 0, 50}, 0.1f); }

  BeelineEnemy* Add(Float3 position, float speed = 2, float scale = 0.4f) {
    auto* enemy = new BeelineEnemy(position, {}, {scale, scale, scale},
                                   world.manager->meshes["beelineEnemy"], nullptr, speed);
    enemies.push_back(enemy);
    for (Enemy* e : enemies) e->enemyList = &enemies;
    return enemy;
  }

  GameplayTestWorld world;
  Player* robot = nullptr;
};

TEST_F(BeelineEnemyTest, ConstructionAddsTwoClaws) {
  BeelineEnemy* enemy = Add({0, 0, 0});
  EXPECT_TRUE(enemy->followsTerrain);
  EXPECT_EQ(enemy->speed, 2.0f);
  ASSERT_EQ(enemy->parts.size(), 2u);
  EXPECT_EQ(enemy->children, enemy->parts);
  EXPECT_EQ(enemy->parts[1]->position, (Float3{0.418f, -0.282f, 0.257f}));
  EXPECT_EQ(enemy->parts[0]->parent, enemy);
  EXPECT_EQ(enemy->parts[0]->mesh, world.manager->meshes["claw"]);
}

TEST_F(BeelineEnemyTest, ChasesTheRobotFacingItWithPlusX) {
  BeelineEnemy* enemy = Add({0, 0, 0});
  enemy->Update(0.5f);
  EXPECT_NEAR(enemy->rotation.y, -std::numbers::pi_v<float> / 2, 1e-6);
  EXPECT_NEAR(enemy->position.z, 1.0f, 1e-6);  // 2 units/s for half a second
  EXPECT_EQ(enemy->velocity, (Float3{}));
  EXPECT_NEAR(enemy->parts[0]->rotation.x, 180 * 0.0174532924f * 0.5f, 1e-6);
}

TEST_F(BeelineEnemyTest, HeightDifferenceSlowsTheApproach) {
  BeelineEnemy* enemy = Add({0, 50, 0});  // robot 50 ahead and 50 below
  enemy->Update(1);
  EXPECT_NEAR(enemy->position.z, 2 / std::sqrt(2.0f), 1e-5);
  EXPECT_EQ(enemy->position.y, 50.0f);
}

TEST_F(BeelineEnemyTest, OnTopOfTheRobotItNeitherTurnsNorMoves) {
  BeelineEnemy* enemy = Add({0, 0, 50});
  enemy->SetRotation(0, 1, 0);
  enemy->Update(0.5f);
  EXPECT_EQ(enemy->rotation, (Float3{0, 0, 0}));
  EXPECT_EQ(enemy->position, (Float3{0, 0, 50}));
}

TEST_F(BeelineEnemyTest, SeparationPushesAwayFromCloseEnemiesEvenDeadOnes) {
  BeelineEnemy* enemy = Add({0, 0, 0});
  BeelineEnemy* dead = Add({0.5f, 0, 0});
  dead->health = 0;
  Add({-1.0f, 0, 0});  // exactly 1 away: too far to push
  Add({0, 0, 0});      // same place: no direction, no push
  enemy->Update(0.5f);
  EXPECT_NEAR(enemy->position.x, -1.0f, 1e-6);  // 2 units/s away from the dead one
  EXPECT_NEAR(enemy->position.z, 1.0f, 1e-6);   // the chase still runs
}

TEST_F(BeelineEnemyTest, UpdateEndsWithTheContact) {
  BeelineEnemy* enemy = Add({0, 0, 49.9f}, 0, 0.1f);  // as large as the robot
  enemy->Update(0.1f);
  EXPECT_EQ(enemy->health, 0);
  EXPECT_FLOAT_EQ(robot->scale.x, 0.3f);
}

}  // namespace
