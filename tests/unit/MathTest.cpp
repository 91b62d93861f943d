#include <gtest/gtest.h>

#include "platform/Math.h"

TEST(Math, QuaternionMatchesRollPitchYaw) {
  const float pitch = 0.3f, yaw = -1.2f, roll = 0.7f;
  const Float4x4 direct = MatrixRotationRollPitchYaw(pitch, yaw, roll);
  const Float4x4 viaQuaternion = MatrixRotationQuaternion(QuaternionRotationRollPitchYaw(pitch, yaw, roll));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(direct.m[i][j], viaQuaternion.m[i][j], 1e-6f);
}
