// Spin enemy: a random start on its circle, the orbit and its twice-as-fast
// yaw, saw spin, and the size rule on contact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "GameplayTestWorld.h"
#include "gameplay/SpinEnemy.h"

namespace {

class SpinEnemyTest : public ::testing::Test {
 protected:
  std::unique_ptr<SpinEnemy> Make(Float3 centre, float scale, float orbitRadius, float speed) {
    return std::make_unique<SpinEnemy>(centre, Float3{}, Float3{scale, scale, scale},
                                       world.manager->meshes["spinEnemy"], nullptr, orbitRadius,
                                       speed);
  }

  GameplayTestWorld world;
};

TEST_F(SpinEnemyTest, StartTimeIsOneDrawOfTheEngine) {
  world.manager->randomEngine.seed(77);
  std::mt19937 copy(77);
  const float expected = static_cast<float>(copy()) * 0x1p-32f * 30;
  auto enemy = Make({1, 15, 2}, 1, 4, 1);
  EXPECT_NEAR(enemy->orbitTime, expected, 1e-5);
  EXPECT_EQ(world.manager->randomEngine(), copy());  // exactly one draw taken
  EXPECT_EQ(enemy->orbitCentre, (Float3{1, 15, 2}));
  EXPECT_EQ(enemy->health, 1);
  EXPECT_TRUE(enemy->followsTerrain);
  ASSERT_EQ(enemy->parts.size(), 3u);
  EXPECT_EQ(enemy->children, enemy->parts);
  EXPECT_EQ(enemy->parts[2]->position, (Float3{0.238f, 0.034f, 0.674f}));
  EXPECT_EQ(enemy->parts[0]->mesh, world.manager->meshes["saw"]);
}

TEST_F(SpinEnemyTest, CirclesItsCentreAndTurnsTwiceAsFast) {
  auto enemy = Make({10, 3, 20}, 1, 4, 1);
  enemy->orbitTime = 0;
  enemy->Update(0);
  EXPECT_NEAR(enemy->position.x, 10, 1e-5);
  EXPECT_NEAR(enemy->position.z, 24, 1e-5);
  EXPECT_EQ(enemy->position.y, 3.0f);
  EXPECT_EQ(enemy->rotation.y, 0.0f);

  const float quarter = std::numbers::pi_v<float> / 2;
  enemy->Update(quarter);
  EXPECT_NEAR(enemy->position.x, 14, 1e-5);
  EXPECT_NEAR(enemy->position.z, 20, 1e-5);
  EXPECT_NEAR(enemy->rotation.y, std::numbers::pi_v<float>, 1e-5);
  EXPECT_NEAR(enemy->parts[1]->rotation.y, 200 * 0.0174532924f * quarter, 1e-5);

  // The body's matrix is the one its angles build, bit for bit, though its
  // yaw's rotation comes from the orbit's own sine and cosine.
  for (int step = 0; step < 3; ++step) {
    enemy->Update(0.37f);
    const Entity expected(enemy->position, enemy->rotation, enemy->scale, nullptr, nullptr);
    EXPECT_EQ(std::memcmp(&enemy->world, &expected.world, sizeof(Float4x4)), 0);
  }
}

TEST_F(SpinEnemyTest, ContactFollowsTheSizeRule) {
  Player* robot = world.MakeRobot({0, 0, 0}, 1);
  auto larger = Make({0, 0, 0}, 2, 1, 1);
  larger->Update(0.1f);
  EXPECT_EQ(larger->health, 1);
  EXPECT_EQ(robot->hurtTimer, 3.0f);
  EXPECT_EQ(robot->fuel, 190.0f);

  auto smaller = Make({0, 0, 0}, 0.5f, 1, 1);
  smaller->Update(0.1f);
  EXPECT_EQ(smaller->health, 0);
  EXPECT_FLOAT_EQ(robot->scale.x, 1.2f);
}

}  // namespace
