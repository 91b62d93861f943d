// Fuel pellets: the creation pose, the spin, and the fresh-press F5 toggle.
#include <gtest/gtest.h>

#include "GameplayTestWorld.h"
#include "gameplay/Fuel.h"

namespace {

// Radians in one degree: 45 * kDegrees is about 0.785.
constexpr float kDegrees = 0.0174532924f;

class FuelTest : public ::testing::Test {
 protected:
  GameplayTestWorld world;
};

TEST_F(FuelTest, CreatePelletLeavesItTiltedTurnedAndHovering) {
  CreatePellet(3, -4);
  // A second pellet shows that new ones go to the end and leave the first as it was.
  CreatePellet(5, 6);
  ASSERT_EQ(fuelPellets.size(), 2u);
  const Fuel* pellet = fuelPellets[0];
  EXPECT_EQ(pellet->fuel, 50.0f);
  EXPECT_EQ(pellet->position, (Float3{3, 15, -4}));
  EXPECT_NEAR(pellet->rotation.x, 20 * kDegrees, 1e-6);
  EXPECT_NEAR(pellet->rotation.y, 45 * kDegrees, 1e-6);
  EXPECT_EQ(pellet->rotation.z, 0.0f);
  // Zero although the pellet spins: Update turns it directly, as the next test shows.
  EXPECT_EQ(pellet->angularVelocity, (Float3{}));
  EXPECT_TRUE(pellet->followsTerrain);
  EXPECT_EQ(pellet->mesh, world.manager->meshes["fuelPellet"]);
  EXPECT_EQ(pellet->scale, (Float3{1, 1, 1}));
}

TEST_F(FuelTest, UpdateTurnsAboutYAtFortyFiveDegreesPerSecond) {
  CreatePellet(0, 0);
  Fuel* pellet = fuelPellets[0];
  // Half a second at 45 degrees a second adds 22.5 to the starting 45, giving 67.5; the tilt about
  // X must not change.
  pellet->Update(0.5f);
  EXPECT_NEAR(pellet->rotation.y, 67.5f * kDegrees, 1e-6);
  EXPECT_NEAR(pellet->rotation.x, 20 * kDegrees, 1e-6);
}

TEST_F(FuelTest, F5TogglesTheLightmapOnAFreshPressOnly) {
  CreatePellet(0, 0);
  CreatePellet(1, 1);
  Fuel* a = fuelPellets[0];
  Fuel* b = fuelPellets[1];
  const bool start = a->hasLightMap;
  struct Frame {
    std::initializer_list<int> keys;
    bool toggled;
  };
  const Frame frames[] = {
      {{}, false},
      {{Vk::F5}, true},   // fresh press
      {{Vk::F5}, false},  // still held
      {{}, false},
      {{Vk::Space}, false},
      {{Vk::Space, Vk::F5}, false},  // another key was already held
  };
  bool expected = start;
  for (const Frame& frame : frames) {
    // One poll serves both pellets, so the first one's update must not use up the key press.
    world.Hold(frame.keys);
    a->Update(0.01f);
    b->Update(0.01f);
    // Flips on a toggling frame and otherwise keeps its value, so one toggle must last through all
    // later frames.
    expected ^= frame.toggled;
    EXPECT_EQ(a->hasLightMap, expected);
    EXPECT_EQ(b->hasLightMap, expected);  // every pellet updated that frame
  }
}

}  // namespace
