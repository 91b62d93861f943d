/*
 * Drives a Camera through its free, follow and orbit modes and checks the position, view matrix,
 * offsets and accumulators left behind by UpdateView. The fixture publishes its own input state
 * through the global inputState pointer, so a wheel delta added there reaches whichever camera a
 * test updates. A typical test gives the camera the robot as target, picks a mode, feeds a wheel
 * delta or a cursor position and then steps UpdateView with chosen frame times. Most expected
 * positions are the robot's (10, 0, -3) plus the default offsets, (4, 8) for follow and (7, 2) for
 * orbit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/InputState.h"
#include "scene/Camera.h"

namespace {

// Compares axis by axis, so the tolerance bounds each component rather than the distance between
// the points.
void ExpectNear(Float3 actual, Float3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A point seen through a stored (transposed) view matrix.
Float3 ViewSpace(const Camera& camera, Float3 point) {
  // Transposing again undoes the storage order, because Vector3TransformCoord multiplies a row
  // vector and expects the translation in the fourth row.
  return Vector3TransformCoord(point, MatrixTranspose(camera.view));
}

}  // namespace

// The wheel is read from the process-wide input state.
class CameraTest : public ::testing::Test {
 protected:
  CameraTest() : input(nullptr), robot({10, 0, -3}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr) {
    inputState = &input;
  }
  // The body runs before the members are destroyed, so the global is cleared while input still
  // exists.
  ~CameraTest() override { inputState = nullptr; }

  // Members are destroyed in reverse order: the camera goes first, while the robot it may target
  // is still alive.
  InputState input;
  Entity robot;
  Camera camera;
};

TEST_F(CameraTest, StartsFreeWithTheDefaultProjection) {
  EXPECT_EQ(camera.mode, Camera::Free);
  EXPECT_EQ(camera.target, nullptr);
  EXPECT_EQ(camera.anchor, nullptr);
  EXPECT_EQ(camera.fieldOfView, 0.785375f);
  EXPECT_EQ(camera.aspectRatio, 1.0f);
  const Float4x4 expected = MatrixTranspose(MatrixPerspectiveFovLH(0.785375f, 1, 0.1f, 20000));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_EQ(camera.projection.m[i][j], expected.m[i][j]);
      // The view starts as the identity, which equals its own transpose, so storage order plays no
      // part in this check.
      EXPECT_EQ(camera.view.m[i][j], i == j ? 1 : 0);
    }
}

TEST_F(CameraTest, FollowSitsAtTheOffsetAndLooksAtTheTarget) {
  camera.SetTarget(&robot);
  EXPECT_EQ(camera.mode, Camera::Follow);
  camera.UpdateView(0.016f, {0, 0});
  // The offset's x and y are added to the robot's position: 10 + 4 = 14, 0 + 8 = 8, and z stays
  // -3.
  ExpectNear(camera.position, {14, 8, -3});
  ExpectNear(camera.WorldPosition(), {14, 8, -3});
  // The target lies on the view's z axis at the offset's length, sqrt(4 * 4 + 8 * 8) = sqrt(80),
  // and the eye itself maps to the origin.
  ExpectNear(ViewSpace(camera, robot.WorldPosition()), {0, 0, std::sqrt(80.0f)}, 1e-4f);
  ExpectNear(ViewSpace(camera, {14, 8, -3}), {0, 0, 0}, 1e-4f);
}

// The chase view looks from behind the robot along its heading, whatever the
// heading; the camera stays where following puts it.
TEST_F(CameraTest, TheChaseViewTurnsWithTheTargetWhileTheCameraStaysAtTheFollowOffset) {
  camera.SetTarget(&robot);
  camera.chase = true;
  for (const float yaw : {0.0f, 1.5707963f, 3.1415927f, -0.7f}) {
    robot.rotation.y = yaw;
    camera.UpdateView(0.016f, {0, 0});
    ExpectNear(camera.WorldPosition(), {14, 8, -3});
    // A point three units along the heading: yaw 0 faces +z and gives (10, 0, 0), a quarter turn
    // gives (13, 0, -3).
    const Float3 ahead{10 + std::sin(yaw) * 3, 0, -3 + std::cos(yaw) * 3};
    const Float3 seen = ViewSpace(camera, robot.WorldPosition());
    const Float3 seenAhead = ViewSpace(camera, ahead);
    EXPECT_NEAR(seen.x, 0, 1e-3f) << yaw << ": the robot straight ahead on screen";
    EXPECT_NEAR(seenAhead.x, 0, 1e-3f) << yaw;
    EXPECT_GT(seenAhead.z, seen.z) << yaw << ": what is ahead lies beyond the robot";
  }
  // Leaving the chase view needs no other reset: the next update builds the view from the follow
  // position, which maps to the view origin again.
  camera.chase = false;
  camera.UpdateView(0.016f, {0, 0});
  ExpectNear(ViewSpace(camera, {14, 8, -3}), {0, 0, 0}, 1e-4f);
}

// At 60 fps a notch (10 steps) is read as 9, 8, ... 1 over nine frames:
// 45 steps of 0.15 / 60 each. Every frame rate must come to the same total.
TEST_F(CameraTest, ANotchZoomsTheCurrentModeAsFarAtAnyFrameRate) {
  // Comes to 0.1125 units, so zooming in by one notch takes the follow offset from 4 to 3.8875.
  constexpr float kNotch = 45 * 0.15f / 60;
  struct Case {
    int mode;
    int16_t delta;
    float fps;
  };
  const Case cases[] = {{Camera::Follow, 120, 60},  {Camera::Follow, 120, 8},
                        {Camera::Follow, -120, 15}, {Camera::Orbit, 120, 144},
                        {Camera::Orbit, -120, 60},  {Camera::Orbit, -120, 8}};
  for (const Case& c : cases) {
    // A new camera starts each case from the default offsets, but the input state is shared and
    // adds deltas up, so a notch must be used up before the next case.
    Camera subject;
    subject.SetTarget(&robot);
    subject.mode = c.mode;
    input.AddWheelDelta(c.delta);
    for (int frame = 0; frame < int(c.fps) * 2; ++frame) subject.UpdateView(1 / c.fps, {0, 0});
    const Float2 moved = c.mode == Camera::Follow ? subject.followOffset : subject.orbitOffset;
    const Float2 still = c.mode == Camera::Follow ? subject.orbitOffset : subject.followOffset;
    const Float2 start = c.mode == Camera::Follow ? Float2{4, 8} : Float2{7, 2};
    // A positive wheel delta brings the camera closer, so both offset components shrink.
    const float change = c.delta > 0 ? -kNotch : kNotch;
    EXPECT_NEAR(moved.x, start.x + change, 1e-4f) << c.mode << " " << c.delta << " at " << c.fps;
    EXPECT_NEAR(moved.y, start.y + change, 1e-4f) << c.mode << " " << c.delta << " at " << c.fps;
    EXPECT_EQ(still.x, c.mode == Camera::Follow ? 7 : 4);
    EXPECT_EQ(subject.wheelLevel, 0) << "the notch is spent within two seconds";
  }
}

TEST_F(CameraTest, FirstFrameOfANotchAtSixtyFpsZoomsAsOnePollDecayedRead) {
  camera.SetTarget(&robot);
  input.AddWheelDelta(120);
  camera.UpdateView(1 / 60.0f, {0, 0});
  // Ten steps drop to nine before the first read, so this frame moves the offset by 9 * 0.0025 =
  // 0.0225, to 3.9775.
  EXPECT_NEAR(camera.followOffset.x, 4 - 9 * 0.15f / 60, 1e-6f);
  EXPECT_EQ(camera.wheelLevel, 9);
}

TEST_F(CameraTest, ZoomStopsAtTheNearestAndFarthestOffsets) {
  struct Case {
    int mode;
    int16_t delta;
    float x;
  };
  // Far out and far in, with the robot's radius widening the nearest reach.
  robot.radius = 0.5f;
  // With a radius of 0.5 the near limits are 2.5 for follow and 3.5 for orbit; both modes share
  // the far limit of 40.
  const Case cases[] = {{Camera::Follow, 120, 1.5f + 1},
                        {Camera::Follow, -120, 40},
                        {Camera::Orbit, 120, 2.5f + 1},
                        {Camera::Orbit, -120, 40}};
  for (const Case& c : cases) {
    Camera subject;
    subject.SetTarget(&robot);
    subject.mode = c.mode;
    // At 0.1125 a notch, 400 notches could move 45 units, more than the 36 between 4 and 40. Six
    // frames of 1/8 second make 45 ticks, enough to spend each notch before the next.
    for (int notch = 0; notch < 400; ++notch) {
      input.AddWheelDelta(c.delta);
      for (int frame = 0; frame < 6; ++frame) subject.UpdateView(1 / 8.0f, {0, 0});
    }
    const Float2 offset = c.mode == Camera::Follow ? subject.followOffset : subject.orbitOffset;
    const Float2 start = c.mode == Camera::Follow ? Float2{4, 8} : Float2{7, 2};
    EXPECT_NEAR(offset.x, c.x, 1e-4f) << c.mode << " " << c.delta;
    // The limit applies to x and y follows by the same amount: a follow offset stopped at x = 2.5
    // has y = 6.5, keeping the starting difference of 4.
    EXPECT_NEAR(offset.y - offset.x, start.y - start.x, 1e-4f) << "both components move together";
  }
}

TEST_F(CameraTest, WithoutInputStateTheWheelIsStill) {
  inputState = nullptr;
  camera.SetTarget(&robot);
  camera.UpdateView(0.1f, {0, 0});
  EXPECT_EQ(camera.followOffset.x, 4);
}

TEST_F(CameraTest, OrbitTurnsTheAnchorByTheAccumulatedCursor) {
  camera.SetTarget(&robot);
  camera.ToggleMode();
  ASSERT_EQ(camera.mode, Camera::Orbit);
  constexpr float kTick = 1 / 60.0f;
  // Cursor movement is the position passed in minus lastCursor, here 2 pixels, so the test sets
  // lastCursor before each update.
  camera.lastCursor = {100, 50};
  camera.UpdateView(kTick, {102, 50});
  // 2 pixels at 15 degrees per second per pixel, for one tick.
  EXPECT_NEAR(camera.anchor->rotation.y, 30 * 0.0174532924f * kTick, 1e-6f);
  EXPECT_EQ(camera.cursorAccum.x, 1);
  EXPECT_EQ(camera.cursorAccum.y, 0);
  // The view was taken before the anchor turned: offset (7, 2) from the robot.
  ExpectNear(camera.position, {17, 2, -3});
  ExpectNear(ViewSpace(camera, robot.WorldPosition()), {0, 0, std::sqrt(53.0f)}, 1e-4f);

  camera.lastCursor = {102, 50};
  camera.UpdateView(kTick, {102, 50});  // the remaining pixel keeps turning
  EXPECT_EQ(camera.cursorAccum.x, 0);
  // The two ticks add 30 and then 15 degrees per second, so the total is 45 / 60 = 0.75 degrees.
  EXPECT_NEAR(camera.anchor->rotation.y, 45 * 0.0174532924f * kTick, 1e-6f);
  const float turned = 30 * 0.0174532924f * kTick;  // the anchor's yaw when the view was built
  // Turning (7, 0, 0) about y gives (7 cos, 0, -7 sin). The angle is the half degree from the
  // first update, not the 0.75 reached by the end of this one.
  ExpectNear(camera.position, {10 + 7 * std::cos(turned), 2, -3 - 7 * std::sin(turned)}, 1e-4f);
}

// A 20-pixel move turns the orbit by (20 + 19 + ... + 1) * 15 / 60 degrees
// within a third of a second, at any frame rate.
TEST_F(CameraTest, OrbitFollowThroughTurnsAsFarAndAsLongAtAnyFrameRate) {
  // The sum 20 + 19 + ... + 1 is 210, which gives 52.5 degrees, converted here to radians.
  constexpr float kYaw = 210 * 15 / 60.0f * 0.0174532924f;
  for (float fps : {8.0f, 15.0f, 60.0f, 144.0f}) {
    Camera subject;
    subject.SetTarget(&robot);
    subject.ToggleMode();
    subject.UpdateView(1 / fps, {20, 0});
    EXPECT_NE(subject.cursorAccum.x, 0) << "still turning after the first frame at " << fps;
    for (int frame = 1; frame < int(fps) * 2; ++frame) {
      // Keeping lastCursor equal to the cursor means no new movement, so the remaining turn comes
      // from the accumulator alone.
      subject.lastCursor = {20, 0};
      subject.UpdateView(1 / fps, {20, 0});
      // Half a second holds thirty ticks, more than the twenty needed to run the accumulator down.
      if (frame == int(fps * 0.5f)) {
        EXPECT_EQ(subject.cursorAccum.x, 0) << "done at " << fps;
      }
    }
    EXPECT_NEAR(subject.anchor->rotation.y, kYaw, 1e-4f) << fps;
  }
}

TEST_F(CameraTest, CursorAccumulatorLosesOneUnitATickTowardZero) {
  camera.SetTarget(&robot);
  camera.mode = Camera::Orbit;
  camera.UpdateView(1 / 120.0f, {-5, 3});
  EXPECT_EQ(camera.cursorAccum.x, -5) << "half a tick";
  camera.lastCursor = {-5, 3};
  // The second half tick completes a whole one, so part ticks must carry over between frames; x
  // goes from -5 to -4 and y from 3 to 2.
  camera.UpdateView(1 / 120.0f, {-5, 3});
  EXPECT_EQ(camera.cursorAccum.x, -4);
  EXPECT_EQ(camera.cursorAccum.y, 2);
  camera.lastCursor = {-5, 3};
  camera.UpdateView(3 / 60.0f, {-5, 3});
  EXPECT_EQ(camera.cursorAccum.x, -1);
}

TEST_F(CameraTest, AHitchOrABrokenFrameTimeStaysBounded) {
  camera.SetTarget(&robot);
  input.AddWheelDelta(-1200);
  // A frame time that is not a number, infinite or negative counts as no time at all, so the
  // offset stays exactly 4.
  for (float dt : {NAN, INFINITY, -1.0f}) {
    camera.UpdateView(dt, {0, 0});
    EXPECT_EQ(camera.followOffset.x, 4) << dt;
  }
  camera.UpdateView(1000.0f, {0, 0});  // plays as one second
  // One second is sixty ticks and takes sixty of the hundred steps. Their sum, 99 down to 40, is
  // 4170, so the offset grows by about 10.4 and stays short of 40.
  EXPECT_NE(camera.wheelLevel, 0) << "a hundred steps outlast one second";
  EXPECT_LT(camera.followOffset.x, 40);
}

TEST_F(CameraTest, FollowClearsTheCursorAccumulator) {
  camera.SetTarget(&robot);
  // Movement made while following is dropped, so a later switch to orbit does not start with a
  // stored turn.
  camera.UpdateView(0.01f, {40, 40});
  EXPECT_EQ(camera.cursorAccum.x, 0);
  EXPECT_EQ(camera.cursorAccum.y, 0);
}

TEST_F(CameraTest, TogglingTwiceReturnsToFollowWithDefaultOffsets) {
  camera.SetTarget(&robot);
  camera.followOffset = {1, 1};
  camera.ToggleMode();
  EXPECT_EQ(camera.mode, Camera::Orbit);
  // Each offset is changed before a toggle, so the final checks show that both are back at their
  // defaults, not just the one in use.
  camera.orbitOffset = {3, 3};
  camera.ToggleMode();
  EXPECT_EQ(camera.mode, Camera::Follow);
  EXPECT_EQ(camera.followOffset.x, 4);
  EXPECT_EQ(camera.followOffset.y, 8);
  EXPECT_EQ(camera.orbitOffset.x, 7);
  EXPECT_EQ(camera.orbitOffset.y, 2);

  Camera free;
  free.ToggleMode();
  EXPECT_EQ(free.mode, Camera::Free);
}

TEST_F(CameraTest, ClearingTheTargetDropsTheAnchorAndKeepsTheMode) {
  camera.SetTarget(&robot);
  camera.ToggleMode();
  camera.SetTarget(nullptr);
  EXPECT_EQ(camera.mode, Camera::Orbit);
  EXPECT_EQ(camera.anchor, nullptr);
  EXPECT_EQ(camera.target, nullptr);
  const Float3 before = camera.position;
  // The mode is still orbit here, so the update has to cope with a null target and anchor.
  camera.UpdateView(0.1f, {5, 5});  // nothing to follow: stays put
  EXPECT_EQ(camera.position, before);
}

TEST_F(CameraTest, FreeLeavesPositionAndViewAlone) {
  camera.SetPosition(1, 2, 3);
  camera.UpdateView(0.1f, {9, 9});
  EXPECT_EQ(camera.position, (Float3{1, 2, 3}));
  EXPECT_EQ(camera.view.m[3][0], 0);
  EXPECT_EQ(camera.view.m[0][0], 1);
  ExpectNear(camera.WorldPosition(), {1, 2, 3});
}

TEST_F(CameraTest, AnchorTrailsTheTargetByOneFrame) {
  camera.SetTarget(&robot);
  camera.mode = Camera::Orbit;
  robot.SetPosition(20, 0, 0);
  robot.Update(0);
  camera.UpdateView(0.01f, {0, 0});
  // The view uses the anchor's old place, 10 + 7 = 17, and only then does the anchor move to the
  // robot, ready for the next frame.
  ExpectNear(camera.position, {17, 2, -3});  // around where the anchor stood
  ExpectNear(camera.anchor->position, {20, 0, 0});
}

TEST_F(CameraTest, RotateRefusesPitchBeyondEightyFiveDegrees) {
  // 1.4 radians is about 80.2 degrees, so 10 more would pass 85 while 10 less is allowed. A
  // refused pitch leaves the yaw of the same call in force.
  camera.rotation.x = 1.4f;
  camera.Rotate(10, 5, 0);
  EXPECT_EQ(camera.angularVelocity.x, 0);
  EXPECT_EQ(camera.angularVelocity.y, 5 * 0.0174532924f);
  camera.Rotate(-10, 0, 0);
  EXPECT_EQ(camera.angularVelocity.x, -10 * 0.0174532924f);
  // Clearing clampPitch does not lift this limit, and a refusal writes zero over the earlier -10
  // degrees instead of keeping it.
  camera.clampPitch = false;
  camera.Rotate(10, 0, 0);
  EXPECT_EQ(camera.angularVelocity.x, 0);
}

TEST_F(CameraTest, ResizeAspectIsWidthOverHeight) {
  camera.SetProjection(camera.fieldOfView, 1280.0f / 720.0f, camera.nearPlane, camera.farPlane);
  EXPECT_EQ(camera.aspectRatio, 1280.0f / 720.0f);
  const float height = 1 / std::tan(0.785375f / 2);
  EXPECT_NEAR(camera.projection.m[1][1], height, 1e-5f);
  // The x scale is the y scale divided by the aspect ratio of 16 / 9.
  EXPECT_NEAR(camera.projection.m[0][0], height * 9 / 16, 1e-5f);
  EXPECT_EQ(camera.projection.m[3][2], 1);  // w = z, stored transposed
}
