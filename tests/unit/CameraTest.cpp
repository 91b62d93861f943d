#include "scene/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/InputState.h"

namespace {

void ExpectNear(Float3 actual, Float3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A point seen through a stored (transposed) view matrix.
Float3 ViewSpace(const Camera& camera, Float3 point) {
  return Vector3TransformCoord(point, MatrixTranspose(camera.view));
}

}  // namespace

// The wheel is read from the process-wide input state.
class CameraTest : public ::testing::Test {
 protected:
  CameraTest() : input(nullptr), robot({10, 0, -3}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr) {
    inputState = &input;
  }
  ~CameraTest() override { inputState = nullptr; }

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
      EXPECT_EQ(camera.view.m[i][j], i == j ? 1 : 0);
    }
}

TEST_F(CameraTest, FollowSitsAtTheOffsetAndLooksAtTheTarget) {
  camera.SetTarget(&robot);
  EXPECT_EQ(camera.mode, Camera::Follow);
  camera.UpdateView(0.016f, {0, 0});
  ExpectNear(camera.position, {14, 8, -3});
  ExpectNear(camera.WorldPosition(), {14, 8, -3});
  ExpectNear(ViewSpace(camera, robot.WorldPosition()), {0, 0, std::sqrt(80.0f)}, 1e-4f);
  ExpectNear(ViewSpace(camera, {14, 8, -3}), {0, 0, 0}, 1e-4f);
}

TEST_F(CameraTest, WheelZoomsTheOffsetsOfTheCurrentMode) {
  struct Case {
    int mode;
    int16_t wheel;
    float change;
  };
  const Case cases[] = {{Camera::Follow, 10, -0.15f}, {Camera::Follow, -10, 0.15f},
                        {Camera::Orbit, 10, -0.15f}, {Camera::Orbit, -10, 0.15f}};
  for (const Case& c : cases) {
    Camera subject;
    subject.SetTarget(&robot);
    subject.mode = c.mode;
    input.wheelAmount = c.wheel;
    subject.UpdateView(0.1f, {0, 0});
    const Float2 moved = c.mode == Camera::Follow ? subject.followOffset : subject.orbitOffset;
    const Float2 still = c.mode == Camera::Follow ? subject.orbitOffset : subject.followOffset;
    const Float2 start = c.mode == Camera::Follow ? Float2{4, 8} : Float2{7, 2};
    EXPECT_NEAR(moved.x, start.x + c.change, 1e-5f) << c.mode << " " << c.wheel;
    EXPECT_NEAR(moved.y, start.y + c.change, 1e-5f) << c.mode << " " << c.wheel;
    EXPECT_EQ(still.x, c.mode == Camera::Follow ? 7 : 4);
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
  camera.lastCursor = {100, 50};
  camera.UpdateView(0.5f, {102, 50});
  // 2 pixels at 15 degrees per second per pixel, for half a second.
  EXPECT_NEAR(camera.anchor->rotation.y, 30 * 0.0174532924f * 0.5f, 1e-6f);
  EXPECT_EQ(camera.cursorAccum.x, 1);
  EXPECT_EQ(camera.cursorAccum.y, 0);
  // The view was taken before the anchor turned: offset (7, 2) from the robot.
  ExpectNear(camera.position, {17, 2, -3});
  ExpectNear(ViewSpace(camera, robot.WorldPosition()), {0, 0, std::sqrt(53.0f)}, 1e-4f);

  camera.lastCursor = {102, 50};
  camera.UpdateView(0.5f, {102, 50});  // the remaining pixel keeps turning
  EXPECT_EQ(camera.cursorAccum.x, 0);
  const float yaw = 45 * 0.0174532924f * 0.5f;
  EXPECT_NEAR(camera.anchor->rotation.y, yaw, 1e-6f);
  const float turned = 30 * 0.0174532924f * 0.5f;  // the anchor's yaw when the view was built
  ExpectNear(camera.position, {10 + 7 * std::cos(turned), 2, -3 - 7 * std::sin(turned)}, 1e-4f);
}

TEST_F(CameraTest, CursorAccumulatorLosesOneUnitAFrameTowardZero) {
  camera.SetTarget(&robot);
  camera.mode = Camera::Orbit;
  camera.UpdateView(0.01f, {-5, 3});
  EXPECT_EQ(camera.cursorAccum.x, -4);
  EXPECT_EQ(camera.cursorAccum.y, 2);
}

TEST_F(CameraTest, FollowClearsTheCursorAccumulator) {
  camera.SetTarget(&robot);
  camera.UpdateView(0.01f, {40, 40});
  EXPECT_EQ(camera.cursorAccum.x, 0);
  EXPECT_EQ(camera.cursorAccum.y, 0);
}

TEST_F(CameraTest, TogglingTwiceReturnsToFollowWithDefaultOffsets) {
  camera.SetTarget(&robot);
  camera.followOffset = {1, 1};
  camera.ToggleMode();
  EXPECT_EQ(camera.mode, Camera::Orbit);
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
  ExpectNear(camera.position, {17, 2, -3});  // around where the anchor stood
  ExpectNear(camera.anchor->position, {20, 0, 0});
}

TEST_F(CameraTest, RotateRefusesPitchBeyondEightyFiveDegrees) {
  camera.rotation.x = 1.4f;
  camera.Rotate(10, 5, 0);
  EXPECT_EQ(camera.angularVelocity.x, 0);
  EXPECT_EQ(camera.angularVelocity.y, 5 * 0.0174532924f);
  camera.Rotate(-10, 0, 0);
  EXPECT_EQ(camera.angularVelocity.x, -10 * 0.0174532924f);
  camera.clampPitch = false;
  camera.Rotate(10, 0, 0);
  EXPECT_EQ(camera.angularVelocity.x, 0);
}

TEST_F(CameraTest, ResizeAspectIsWidthOverHeight) {
  camera.SetProjection(camera.fieldOfView, 1280.0f / 720.0f, camera.nearPlane, camera.farPlane);
  EXPECT_EQ(camera.aspectRatio, 1280.0f / 720.0f);
  const float height = 1 / std::tan(0.785375f / 2);
  EXPECT_NEAR(camera.projection.m[1][1], height, 1e-5f);
  EXPECT_NEAR(camera.projection.m[0][0], height * 9 / 16, 1e-5f);
  EXPECT_EQ(camera.projection.m[3][2], 1);  // w = z, stored transposed
}
