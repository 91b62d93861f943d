/*
 * Pins down the conventions of the matrix functions by sending points through them and comparing
 * with results worked out by hand. Points are row vectors, so in a product the leftmost matrix
 * acts first, and the axes are left-handed with y up.
 */
#include <gtest/gtest.h>

#include "platform/Math.h"

TEST(Math, QuaternionMatchesRollPitchYaw) {
  const float pitch = 0.3f, yaw = -1.2f, roll = 0.7f;
  const Float4x4 direct = MatrixRotationRollPitchYaw(pitch, yaw, roll);
  const Float4x4 viaQuaternion =
      MatrixRotationQuaternion(QuaternionRotationRollPitchYaw(pitch, yaw, roll));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(direct.m[i][j], viaQuaternion.m[i][j], 1e-6f);
}

namespace {

void ExpectNear(Float3 actual, Float3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

constexpr float kHalfPi = 1.57079633f;

}  // namespace

TEST(Math, EntityMatrixScalesThenRotatesThenTranslates) {
  const Float4x4 world = MatrixScaling({2, 2, 2}) *
                         MatrixRotationQuaternion(QuaternionRotationRollPitchYaw(0, kHalfPi, 0)) *
                         MatrixTranslation({1, 2, 3});
  // +x turns to -z under a positive yaw (left-handed, y up).
  ExpectNear(Vector3TransformCoord({1, 0, 0}, world), {1, 2, 1});
  // Scaling gives (0, 0, 2), the quarter turn (2, 0, 0) and the translation (3, 2, 3). Translating
  // first would scale and turn the offset as well.
  ExpectNear(Vector3TransformCoord({0, 0, 1}, world), {3, 2, 3});
}

// Two quarter turns make the order visible: with yaw before pitch, the first point would end at
// (1, 0, 0) instead of (0, -1, 0).
TEST(Math, RollPitchYawAppliesRollThenPitchThenYaw) {
  // Pitch first tips forward to straight down, which the yaw then leaves alone.
  ExpectNear(Vector3TransformCoord({0, 0, 1}, MatrixRotationRollPitchYaw(kHalfPi, kHalfPi, 0)),
             {0, -1, 0});
  // Roll first turns right into up, which the pitch then tips forward.
  ExpectNear(Vector3TransformCoord({1, 0, 0}, MatrixRotationRollPitchYaw(kHalfPi, 0, kHalfPi)),
             {0, 0, 1});
}

TEST(Math, LookToPutsTheDirectionOnTheViewAxis) {
  const Float4x4 back = MatrixLookToLH({0, 0, -5}, {0, 0, 1}, {0, 1, 0});
  ExpectNear(Vector3TransformCoord({0, 0, 0}, back), {0, 0, 5});
  ExpectNear(Vector3TransformCoord({1, 2, -5}, back), {1, 2, 0});

  // The direction has length 3, yet distances come out unscaled, so it must be normalized.
  const Float4x4 east = MatrixLookToLH({0, 0, 0}, {3, 0, 0}, {0, 1, 0});
  ExpectNear(Vector3TransformCoord({1, 0, 0}, east), {0, 0, 1});
  ExpectNear(Vector3TransformCoord({0, 0, 1}, east), {-1, 0, 0});  // right is -z
  ExpectNear(Vector3TransformCoord({0, 1, 0}, east), {0, 1, 0});
}

TEST(Math, PerspectiveMapsNearAndFarToZeroAndOne) {
  const Float4x4 p = MatrixPerspectiveFovLH(2 * 0.785398163f, 2, 1, 11);
  EXPECT_NEAR(p.m[0][0], 0.5f, 1e-6f);
  EXPECT_NEAR(p.m[1][1], 1, 1e-6f);
  EXPECT_NEAR(p.m[2][2], 1.1f, 1e-6f);
  EXPECT_EQ(p.m[2][3], 1);
  EXPECT_NEAR(p.m[3][2], -1.1f, 1e-6f);
  EXPECT_EQ(p.m[3][3], 0);
  // On the near plane z is 1.1 - 1.1 = 0 with w = 1; at the far plane it is (12.1 - 1.1) / 11 = 1.
  ExpectNear(Vector3TransformCoord({2, 1, 1}, p), {1, 1, 0});
  ExpectNear(Vector3TransformCoord({0, -11, 11}, p), {0, -1, 1});
}

TEST(Math, TransformCoordDividesByW) {
  Float4x4 m = MatrixTranslation({2, 0, 0});
  m.m[3][3] = 2;
  // x is (4 + 2) / 2 = 3.
  ExpectNear(Vector3TransformCoord({4, 6, 8}, m), {3, 3, 4});
}
