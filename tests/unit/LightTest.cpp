/*
 * Checks what lights and entities hand over to the shaders. A light copies its world position into
 * its record on Update, and an entity's Draw uploads two constant blocks, the second of which is
 * read back here from the recording device byte by byte.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ResourceFixture.h"
#include "scene/Light.h"

TEST(Light, RecordFollowsTheWorldPosition) {
  Light light({400, 500, 600}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr);
  light.facesCamera = true;  // no camera in this test: no effect on the position
  // Repeated updates must give the same position, not add to it.
  for (int frame = 0; frame < 3; ++frame) {
    light.Update(0.016f);
    EXPECT_EQ(light.record.lightPosition, (Float3{400, 500, 600}));
  }
  Entity parent({1, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr);
  light.parent = &parent;
  light.Update(0);
  EXPECT_EQ(light.record.lightPosition, (Float3{401, 500, 600}));
}

class FrameConstantsTest : public ResourceFixture {};

TEST_F(FrameConstantsTest, EntityDrawWritesTheObjectFieldsOfTheFrameBlock) {
  CreateConstantBuffers();
  manager->frameConstants.lightCount = 1;  // the game loop's part
  Entity entity({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr);
  entity.SetTint(0.5f, 1, 1);
  entity.opacity = 0.25f;
  // Drops the calls recorded during setup, so the two uploads found below come from Draw alone.
  gpu.Clear();
  entity.Draw();

  const auto uploads = gpu.Find("UpdateSubresource");
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0]->bytes.size(), 192u);
  const std::vector<uint8_t>& bytes = uploads[1]->bytes;
  ASSERT_EQ(bytes.size(), 480u);
  struct Tail {
    float opacity;
    int32_t lightCount, hasNormalMap, lit;
    float tint[3];
    int32_t hasLightMap;
  } tail;
  static_assert(sizeof(Tail) == 32);
  // Tail is the last 32 bytes of the 480-byte block, which puts its start at 448.
  std::memcpy(&tail, bytes.data() + 448, sizeof tail);
  EXPECT_EQ(tail.opacity, 0.25f);
  EXPECT_EQ(tail.lightCount, 1);
  EXPECT_EQ(tail.hasNormalMap, 0);
  EXPECT_EQ(tail.lit, 1);
  EXPECT_EQ(tail.tint[0], 0.5f);
  EXPECT_EQ(tail.tint[1], 1);
  EXPECT_EQ(tail.tint[2], 1);
  EXPECT_EQ(tail.hasLightMap, 0);
  EXPECT_EQ(gpu.Count("DrawIndexed"), 0u);  // no mesh
}
