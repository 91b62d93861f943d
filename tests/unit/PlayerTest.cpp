// The robot: construction, exhaust ownership, driving blocks and wheel
// steering, fuel burn and smoke, the read-out and hurt blinking.
#include <gtest/gtest.h>

#include <cmath>

#include "GameplayTestWorld.h"
#include "gameplay/Player.h"

namespace {

// Pi / 180, to turn degrees into radians.
constexpr float kDegrees = 0.0174532924f;

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { robot = world.MakeRobot(); }

  GameplayTestWorld world;
  // Refers to the manager's current player. A test that deletes that player has to assign the new
  // one here before using it again.
  Player* robot = nullptr;
};

TEST_F(PlayerTest, ConstructionSetsFuelWheelsAndExhaust) {
  EXPECT_EQ(robot->fuel, 200.0f);
  EXPECT_EQ(robot->maxFuel, 200.0f);
  EXPECT_EQ(robot->damping, 0.9f);
  EXPECT_TRUE(robot->followsTerrain);
  EXPECT_EQ(robot->hurtTimer, 0.0f);

  ASSERT_EQ(robot->wheels.size(), 4u);
  // The exhaust is not among the children although its parent is the robot. It is reached through
  // the manager's emitter list and through Exhaust().
  EXPECT_EQ(robot->children, robot->wheels);
  const Float3 front = robot->wheels[3]->position;
  EXPECT_EQ(front, (Float3{0.44f, -0.22f, 0.27f}));
  EXPECT_EQ(robot->wheels[0]->position, (Float3{-0.44f, -0.22f, -0.261f}));
  for (Entity* wheel : robot->wheels) {
    EXPECT_EQ(wheel->parent, robot);
    EXPECT_EQ(wheel->mesh, world.manager->meshes["wheel"]);
  }

  ASSERT_EQ(world.manager->emitters.size(), 1u);
  ParticleEmitter* exhaust = world.manager->emitters[0];
  EXPECT_EQ(robot->Exhaust(), exhaust);
  EXPECT_EQ(exhaust->parent, robot);
  EXPECT_FALSE(exhaust->emitting);
  EXPECT_EQ(exhaust->lifetime, -1.0f);
  EXPECT_EQ(exhaust->position, (Float3{0, 0.42f, 0}));
}

TEST_F(PlayerTest, DeletingTheRobotDeletesOnlyItsOwnExhaust) {
  // The explosion comes after the first robot's exhaust in the list and ends up in front of the
  // later ones, so removing by a fixed position would hit the wrong emitter. If exhausts were left
  // behind, 20 rounds would end with 22 emitters instead of 2.
  SpawnExplosion({1, 2, 3});
  for (int i = 0; i < 20; ++i) {
    delete world.manager->player;
    robot = world.MakeRobot();
  }
  ASSERT_EQ(world.manager->emitters.size(), 2u);
  EXPECT_EQ(world.manager->emitters[0]->lifetime, 2.0f);
  EXPECT_EQ(world.manager->emitters[1], robot->Exhaust());
}

struct DriveCase {
  const char* name;
  std::initializer_list<int> keys;
  float yawDegrees;    // this frame's turn request, degrees per second
  float push;          // forward push
  float steerDegrees;  // front-wheel angle, degrees x dt
};

TEST_F(PlayerTest, DrivingBlocksCombineAsTheKeysSay) {
  // Turning runs at 95 degrees per second on the spot and at 45 while pushing. Reversing flips the
  // turn but not the wheels: S with A yaws by +45, yet the steering stays negative, as for any
  // left turn. With both pushes held, the turns of -45 and +45 cancel.
  const DriveCase cases[] = {
      {"none", {}, 0, 0, 0},
      {"left on the spot", {Vk::A}, -95, 0, 15 * -95},
      {"right arrow on the spot", {Vk::Right}, 95, 0, 15 * 95},
      {"forward left", {Vk::W, Vk::Left}, -45, 5, 15 * -45},
      {"reverse left turns right", {Vk::S, Vk::A}, 45, -5, -15 * 45},
      {"reverse right", {Vk::Down, Vk::D}, -45, -5, -15 * -45},
      // Both pushes cancel; the wheels are steered by block 2, then by
      // block 3 after the second turn cancelled the first.
      {"forward and reverse", {Vk::Up, Vk::S, Vk::A}, 0, 0, 0},
  };
  const float dt = 0.1f;
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(c.name);
    delete world.manager->player;
    robot = world.MakeRobot();
    world.Hold(c.keys);
    robot->Update(dt);
    EXPECT_NEAR(robot->rotation.y, c.yawDegrees * kDegrees * dt, 1e-6);
    EXPECT_NEAR(robot->position.z, c.push * dt, 1e-6);
    // The move uses the heading from before this frame's turn. Turning 4.5 degrees first would
    // shift x by about 0.5 * sin(4.5 degrees) = 0.039.
    EXPECT_NEAR(robot->position.x, 0, 1e-6);
    EXPECT_NEAR(robot->wheels[3]->rotation.y, c.steerDegrees * kDegrees * dt, 1e-6);
    EXPECT_NEAR(robot->wheels[1]->rotation.y, c.steerDegrees * kDegrees * dt, 1e-6);
    // Wheels 1 and 3 steer, while wheel 0 keeps its yaw of zero.
    EXPECT_EQ(robot->wheels[0]->rotation.y, 0.0f);
    // Wheel spin follows the forward push: 150 degrees per second per unit.
    EXPECT_NEAR(robot->wheels[2]->rotation.x, c.push * 150 * kDegrees * dt, 1e-5);
  }
}

TEST_F(PlayerTest, ReleasedKeysLeaveTenPercentPerFrame) {
  world.Hold({Vk::W});
  robot->Update(0.1f);
  const float z = robot->position.z;
  world.Hold({});
  robot->Update(0.1f);
  EXPECT_NEAR(robot->position.z - z, 0.5f * 0.1f, 1e-5);  // 10 % of the 5 units/s
  // Damping of 0.9 is applied after the move: 5 becomes 0.5 at the end of the first frame, which
  // drives the second, and then 0.05.
  EXPECT_NEAR(robot->localMove.z, 0.05f, 1e-6);
}

TEST_F(PlayerTest, BurnClampsAtZeroAndSmokesAtFiftyOrLess) {
  struct Case {
    float fuel, dt;
    bool emittingBefore;
    float fuelAfter;
    bool emittingAfter;
  };
  // Fuel burns at 5 per second, so 60 drops to 50 in 2 seconds. The exhaust is switched only while
  // fuel remains after the burn; on reaching zero it keeps its earlier state, so both states are
  // tried.
  const Case cases[] = {
      {10, 2, true, 0, true},  // lands exactly on 0: exhaust unchanged
      {10, 2, false, 0, false},
      {5, 2, true, 0, true},     // would go below 0: exactly 0, unchanged
      {60, 2, false, 50, true},  // 50 exactly smokes
      {60.5f, 2, true, 50.5f, false},
      {200, 1, true, 195, false},
  };
  world.Hold({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fuel);
    robot->fuel = c.fuel;
    robot->Exhaust()->emitting = c.emittingBefore;
    robot->Update(c.dt);
    EXPECT_EQ(robot->fuel, c.fuelAfter);
    EXPECT_EQ(robot->Exhaust()->emitting, c.emittingAfter);
  }
}

TEST_F(PlayerTest, AddFuelClampsToTheMaximumThenZero) {
  robot->AddFuel(50);
  EXPECT_EQ(robot->fuel, 200.0f);
  robot->AddFuel(-250);
  EXPECT_EQ(robot->fuel, 0.0f);
}

TEST(PlayerReadOut, TextAndColourFollowTheFuel) {
  EXPECT_EQ(FuelText(200), "Fuel: 200");
  EXPECT_EQ(FuelText(12.5f), "Fuel: 12.5");
  // The text has six significant digits, and whole numbers show no decimal point.
  EXPECT_EQ(FuelText(123.456789f), "Fuel: 123.457");
  struct Case {
    float fuel;
    Float4 color;
  };
  // The colour blends linearly from red at 0 to dark green at 200, so 100 gives half of each: 0.5
  // red and 64 / 255 green.
  for (const Case& c : {Case{200, {0, 128 / 255.0f, 0, 1}}, Case{100, {0.5f, 64 / 255.0f, 0, 1}},
                        Case{0, {1, 0, 0, 1}}}) {
    const Float4 color = FuelColor(c.fuel);
    EXPECT_FLOAT_EQ(color.x, c.color.x) << c.fuel;
    EXPECT_FLOAT_EQ(color.y, c.color.y) << c.fuel;
    EXPECT_EQ(color.z, 0.0f);
    EXPECT_EQ(color.w, 1.0f);
  }
}

TEST_F(PlayerTest, BlinksWhileHurt) {
  auto drawCalls = [&] {
    world.gpu.Clear();
    robot->Draw();
    // Counts the buffer updates made while drawing, which drop to zero when neither the body nor
    // the wheels are drawn.
    return world.gpu.Count("UpdateSubresource");
  };
  const size_t visible = drawCalls();
  EXPECT_GT(visible, 0u);

  // The timer times 9 is rounded down, and an odd result is shown. Blinking applies only above
  // zero: at 0 the result is even, yet the robot was drawn above.
  robot->hurtTimer = 3;  // floor(27) is odd: shown
  EXPECT_EQ(drawCalls(), visible);
  world.Hold({});
  robot->Update(0.1f);  // 2.9: floor(26.1) is even: hidden, wheels too
  EXPECT_NEAR(robot->hurtTimer, 2.9f, 1e-6);
  EXPECT_EQ(drawCalls(), 0u);
  robot->hurtTimer = -0.01f;
  EXPECT_EQ(drawCalls(), visible);
}

}  // namespace
