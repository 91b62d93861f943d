// The contact rule: size decides, a tie goes to the robot, hurting waits for
// the hurt timer, and the jolt is turned by the robot's heading.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "GameplayTestWorld.h"
#include "gameplay/Enemy.h"

namespace {

class EnemyTest : public ::testing::Test {
 protected:
  void SetUp() override { robot = world.MakeRobot(); }

  // The enemy gets the same scale on all three axes, and contact is judged by a radius equal to
  // it: scale 1 ties with the fresh robot, scale 2 is larger. The test owns the enemy.
  std::unique_ptr<Enemy> MakeEnemy(Float3 position, float scale) {
    return std::make_unique<Enemy>(position, Float3{}, Float3{scale, scale, scale},
                                   world.manager->meshes["spinEnemy"], nullptr);
  }

  GameplayTestWorld world;
  Player* robot = nullptr;
};

TEST_F(EnemyTest, NoContactWhenTheRadiiOnlyTouch) {
  auto enemy = MakeEnemy({2, 0, 0}, 1);  // radii 1 + 1, exactly 2 apart
  enemy->ContactPlayer();
  EXPECT_EQ(enemy->health, 1);
  EXPECT_EQ(world.ExplosionCount(), 0u);
  EXPECT_EQ(robot->fuel, 200.0f);
}

// Centres 1.5 apart with radii 1 + 1 overlap. Fuel starts at 100 so that the gain of 10 shows;
// from a full tank it would be cut off.
TEST_F(EnemyTest, EqualRadiiGoToTheRobot) {
  robot->fuel = 100;
  auto enemy = MakeEnemy({1.5f, 0, 0}, 1);
  enemy->ContactPlayer();
  EXPECT_EQ(enemy->health, 0);
  EXPECT_FLOAT_EQ(robot->scale.y, 1.2f);
  EXPECT_FLOAT_EQ(robot->radius, 1.2f);
  EXPECT_EQ(robot->fuel, 110.0f);
  ASSERT_EQ(world.ExplosionCount(), 1u);
  EXPECT_EQ(world.manager->emitters.back()->WorldPosition(), (Float3{1.5f, 0, 0}));
  EXPECT_TRUE(world.manager->emitters.back()->emitting);

  enemy->ContactPlayer();  // health never drops below 0
  EXPECT_EQ(enemy->health, 0);
}

TEST_F(EnemyTest, DestroyingAtFullFuelStillGrows) {
  auto enemy = MakeEnemy({0.5f, 0, 0}, 0.5f);
  enemy->ContactPlayer();
  EXPECT_EQ(robot->fuel, 200.0f);
  EXPECT_FLOAT_EQ(robot->scale.x, 1.2f);
}

// Radii 1 + 2 reach past the distance of 2, so both calls are real contacts and only the timer
// separates them. A hit costs 10 fuel and sets the timer to 3.
TEST_F(EnemyTest, ALargerEnemyHurtsOnlyWhenTheTimerHasRunOut) {
  auto enemy = MakeEnemy({2, 0, 0}, 2);
  robot->hurtTimer = 0.01f;
  enemy->ContactPlayer();
  EXPECT_EQ(world.ExplosionCount(), 0u);
  EXPECT_EQ(robot->fuel, 200.0f);
  EXPECT_EQ(robot->velocity, (Float3{}));

  robot->hurtTimer = 0;
  enemy->ContactPlayer();
  EXPECT_EQ(enemy->health, 1);
  EXPECT_EQ(robot->hurtTimer, 3.0f);
  EXPECT_EQ(robot->fuel, 190.0f);
  EXPECT_EQ(robot->scale.x, 1.0f);
  EXPECT_EQ(world.ExplosionCount(), 1u);
}

// The first hit sets the timer, which blocks the second in the same frame: fuel goes from 200 to
// 190, not 180.
TEST_F(EnemyTest, TwoLargerEnemiesInOneFrameHurtOnce) {
  auto first = MakeEnemy({2, 0, 0}, 2);
  auto second = MakeEnemy({-2, 0, 0}, 2);
  first->ContactPlayer();
  second->ContactPlayer();
  EXPECT_EQ(robot->fuel, 190.0f);
  EXPECT_EQ(world.ExplosionCount(), 1u);
  EXPECT_EQ(robot->localMove.x, 100.0f);  // only the first jolt
}

// 4 - 10 would be -6, so the loss stops at zero.
TEST_F(EnemyTest, HurtWithLittleFuelEmptiesTheTank) {
  robot->fuel = 4;
  MakeEnemy({2, 0, 0}, 2)->ContactPlayer();
  EXPECT_EQ(robot->fuel, 0.0f);
}

TEST_F(EnemyTest, JoltIsTurnedByTheRobotsHeading) {
  struct Case {
    float yaw;
    float worldX;  // sign of the world push along x; the enemy sits at +x
  };
  for (const Case& c : {Case{0, 1}, Case{std::numbers::pi_v<float>, -1}}) {
    SCOPED_TRACE(c.yaw);
    robot->SetRotation(0, c.yaw, 0);
    // Each pass clears the last jolt and the timer; otherwise the second contact would be blocked
    // and the old velocity would remain.
    robot->velocity = {};
    robot->localMove = {};
    robot->hurtTimer = 0;
    MakeEnemy({2, 0, 0}, 2)->ContactPlayer();
    // The local push stays 100 in both cases; only the world velocity changes sign when the robot
    // faces the other way.
    EXPECT_EQ(robot->localMove.x, 100.0f);
    EXPECT_EQ(robot->localMove.z, 0.0f);
    EXPECT_NEAR(robot->velocity.x, 100 * c.worldX, 1e-3);
    EXPECT_NEAR(robot->velocity.z, 0, 1e-3);
  }
}

}  // namespace
