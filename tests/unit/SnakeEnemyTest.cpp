// Snake: construction from C rand(), the tail-first chain, eating from the
// end forward (several in one frame), hurting segments, the head last, and
// the random wander and thrust.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "GameplayTestWorld.h"
#include "gameplay/SnakeEnemy.h"

namespace {

class SnakeEnemyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::srand(5);
    snake = std::make_unique<SnakeEnemy>(Float3{0, 0, 0}, Float3{}, Float3{1, 1, 1},
                                         world.manager->meshes["snakeHead"], nullptr,
                                         world.manager->meshes["snakeBody"], nullptr,
                                         world.manager->meshes["snakeTail"], nullptr, 1.0f);
  }

  // A straight chain along -z, 1.5 apart, as the previous frame left it; it
  // keeps that shape through the next update.
  void LayOutChain() {
    for (size_t k = 0; k < snake->segments.size(); ++k) {
      snake->segments[k]->SetPosition(0, 0, -1.5f * static_cast<float>(k + 1));
      snake->segments[k]->Update(0);
    }
  }
  float SegmentZ(size_t k) const { return -1.5f * static_cast<float>(k + 1); }

  GameplayTestWorld world;
  std::unique_ptr<SnakeEnemy> snake;
};

TEST_F(SnakeEnemyTest, ConstructionDrawsTheSegmentCountFromRand) {
  std::srand(5);
  const size_t expected = static_cast<size_t>(std::rand() % 4 + 3);
  ASSERT_EQ(snake->segments.size(), expected);
  for (size_t k = 0; k < expected; ++k) {
    const Entity* segment = snake->segments[k];
    EXPECT_EQ(segment->mesh, world.manager->meshes[k + 1 == expected ? "snakeTail" : "snakeBody"]);
    EXPECT_EQ(segment->position, (Float3{}));
    EXPECT_TRUE(segment->followsTerrain);
    EXPECT_EQ(segment->parent, nullptr);
  }
  EXPECT_EQ(snake->damping, 0.2f);
  EXPECT_TRUE(snake->followsTerrain);
  EXPECT_TRUE(snake->children.empty());
}

TEST_F(SnakeEnemyTest, FirstUpdateMovesEverySegmentBehindItsPredecessor) {
  std::srand(5);
  snake = std::make_unique<SnakeEnemy>(Float3{10, 0, 0}, Float3{}, Float3{1, 1, 1},
                                       world.manager->meshes["snakeHead"], nullptr,
                                       world.manager->meshes["snakeBody"], nullptr,
                                       world.manager->meshes["snakeTail"], nullptr, 1.0f);
  snake->Update(0);
  EXPECT_NEAR(snake->segments[0]->position.x, 10, 1e-5);
  EXPECT_NEAR(snake->segments[0]->position.z, -1.5f, 1e-5);
  for (size_t k = 1; k < snake->segments.size(); ++k) {
    EXPECT_NEAR(snake->segments[k]->position.z, -1.5f, 1e-5) << k;
    EXPECT_NEAR(snake->segments[k]->position.x, 0, 1e-5) << k;
  }
}

TEST_F(SnakeEnemyTest, EatsTheLastTwoSegmentsInOneFrame) {
  const size_t count = snake->segments.size();
  LayOutChain();
  Player* robot = world.MakeRobot({0, 0, (SegmentZ(count - 1) + SegmentZ(count - 2)) / 2}, 0.2f);
  robot->fuel = 100;
  Entity* survivor = snake->segments[count - 3];
  snake->Update(0.01f);
  ASSERT_EQ(snake->segments.size(), count - 2);
  EXPECT_EQ(snake->segments.back(), survivor);
  EXPECT_FLOAT_EQ(robot->scale.x, 0.24f);
  EXPECT_EQ(robot->fuel, 120.0f);
  EXPECT_EQ(world.ExplosionCount(), 2u);
  EXPECT_EQ(robot->hurtTimer, 0.0f);
  EXPECT_EQ(snake->health, 1);
}

TEST_F(SnakeEnemyTest, MiddleSegmentsHurtOnlyWhenTheTimerHasRunOut) {
  LayOutChain();
  Player* robot = world.MakeRobot({0.5f, 0, SegmentZ(0)}, 0.2f);  // touches segment 0 only
  const size_t count = snake->segments.size();
  snake->Update(0.01f);
  EXPECT_EQ(snake->segments.size(), count);
  EXPECT_EQ(robot->hurtTimer, 3.0f);
  EXPECT_EQ(robot->fuel, 190.0f);
  EXPECT_EQ(robot->velocity, (Float3{}));  // no jolt
  EXPECT_EQ(world.ExplosionCount(), 1u);

  LayOutChain();
  snake->SetPosition(0, 0, 0);
  snake->Update(0.01f);  // timer still positive: nothing
  EXPECT_EQ(robot->fuel, 190.0f);
  EXPECT_EQ(world.ExplosionCount(), 1u);
}

TEST_F(SnakeEnemyTest, TheEndSegmentIsEatenEvenWhileHurt) {
  LayOutChain();
  const size_t count = snake->segments.size();
  Player* robot = world.MakeRobot({0.5f, 0, SegmentZ(count - 1) - 0.5f}, 0.2f);
  robot->hurtTimer = 2;
  snake->Update(0.01f);
  EXPECT_EQ(snake->segments.size(), count - 1);
  EXPECT_EQ(robot->fuel, 200.0f);
}

TEST_F(SnakeEnemyTest, HeadIsEdibleOnlyOnceNoSegmentIsLeft) {
  LayOutChain();
  Player* robot = world.MakeRobot({0, 0, 0.5f}, 0.2f);  // touches the head only
  snake->Update(0.01f);
  EXPECT_EQ(snake->health, 1);
  EXPECT_EQ(world.ExplosionCount(), 0u);

  for (Entity* segment : snake->segments) delete segment;
  snake->segments.clear();
  snake->Update(0.01f);
  EXPECT_EQ(snake->health, 0);
  EXPECT_FLOAT_EQ(robot->scale.x, 0.22f);
  EXPECT_EQ(world.ExplosionCount(), 1u);
}

TEST_F(SnakeEnemyTest, ARobotOverTheWholeSnakeEatsItAllInOneFrame) {
  LayOutChain();
  const size_t count = snake->segments.size();
  Player* robot = world.MakeRobot({0, 0, -4}, 20);
  robot->fuel = 10;
  snake->Update(0.01f);
  EXPECT_TRUE(snake->segments.empty());
  EXPECT_EQ(snake->health, 0);
  EXPECT_EQ(world.ExplosionCount(), count + 1);
  EXPECT_NEAR(robot->scale.x, 20 + 0.02f * static_cast<float>(count + 1), 1e-4);
  EXPECT_EQ(robot->fuel, 10.0f + 10.0f * static_cast<float>(count + 1));
}

TEST_F(SnakeEnemyTest, WanderAndThrustSteerTheHead) {
  snake->speed = 2;
  const float dt = 0.1f;
  std::srand(99);
  const int r = std::rand() % 100 - 50;
  std::srand(99);
  snake->Update(dt);
  const float turn = static_cast<float>(r) * 0.2f * 3 * dt * 2;  // radians per second
  EXPECT_NEAR(snake->angularVelocity.y, turn * 0.8f, 1e-5);
  EXPECT_NEAR(snake->rotation.y, turn * dt, 1e-5);
  EXPECT_NEAR(snake->localMove.z, dt * 50 * 2 * 0.8f, 1e-5);
  EXPECT_NEAR(snake->position.z, dt * 50 * 2 * dt, 1e-5);
}

// Segments have no place before the first step: the head is drawn alone.
TEST_F(SnakeEnemyTest, DrawsEverySegmentAndTheHeadOnceStepped) {
  world.gpu.Clear();
  snake->Draw();
  // Each entity uploads its two constant blocks.
  EXPECT_EQ(world.gpu.Count("UpdateSubresource"), 2u);
  snake->Update(0.01f);
  world.gpu.Clear();
  snake->Draw();
  EXPECT_EQ(world.gpu.Count("UpdateSubresource"), 2 * (snake->segments.size() + 1));
}

// The chain thins toward its end in the drawing only: each segment's
// uploaded matrix is narrower and lower than the one ahead, as long, and
// still puts the mesh's lowest point where the stored matrix does, while
// the segments' own matrix, scale and radius stay as gameplay left them.
TEST_F(SnakeEnemyTest, DrawsSegmentsThinnerTowardTheTailOnTheirGroundPoint) {
  std::srand(9);
  const float size = 2.5f;
  snake = std::make_unique<SnakeEnemy>(Float3{0, 0, 0}, Float3{0, 0.7f, 0},
                                       Float3{size, size, size}, world.manager->meshes["snakeHead"],
                                       nullptr, world.manager->meshes["snakeBody"], nullptr,
                                       world.manager->meshes["snakeTail"], nullptr, 1.0f);
  snake->Update(0.01f);
  snake->Update(0.01f);
  BufferDesc constants;
  constants.bindFlags = BindFlag::ConstantBuffer;
  constants.byteWidth = sizeof(ObjectConstants);
  ASSERT_TRUE(
      world.gpu.Device()->CreateBuffer(constants, nullptr, &world.manager->objectConstantBuffer));
  struct Kept {
    Float4x4 world;
    Float3 scale;
    float radius;
  };
  std::vector<Kept> kept;
  for (const Entity* segment : snake->segments)
    kept.push_back({segment->world, segment->scale, segment->radius});

  world.gpu.Clear();
  snake->Draw();
  std::vector<Float4x4> drawn;
  for (const GpuCall* call : world.gpu.Find("UpdateSubresource")) {
    if (call->objects.empty() || call->objects[0] != world.manager->objectConstantBuffer) continue;
    Float4x4 uploaded;
    ASSERT_GE(call->bytes.size(), sizeof uploaded);
    std::memcpy(&uploaded, call->bytes.data(), sizeof uploaded);
    drawn.push_back(uploaded);
  }
  const size_t count = snake->segments.size();
  ASSERT_GE(count, 3u);
  ASSERT_EQ(drawn.size(), count + 1);  // the segments, then the head
  EXPECT_EQ(std::memcmp(&drawn[count], &snake->world, sizeof(Float4x4)), 0);

  // Length of the image of a model axis (a column of the stored transpose),
  // and where a model point lands.
  auto axis = [](const Float4x4& m, int c) {
    return std::sqrt(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
  };
  auto place = [](const Float4x4& m, Float3 p) {
    auto row = [&](int r) {
      return m.m[r][0] * p.x + m.m[r][1] * p.y + m.m[r][2] * p.z + m.m[r][3];
    };
    return Float3{row(0), row(1), row(2)};
  };
  float ahead = size;  // the head's width
  for (size_t k = 0; k < count; ++k) {
    SCOPED_TRACE(k);
    const Entity* segment = snake->segments[k];
    const float width = axis(drawn[k], 0);
    EXPECT_LE(width, ahead);
    EXPECT_NEAR(axis(drawn[k], 1), width, 1e-4f);
    EXPECT_NEAR(axis(drawn[k], 2), size, 1e-4f);  // lengths keep the links overlapping
    const Float3 ground{0, -segment->mesh->radius, 0};
    const Float3 stored = place(segment->world, ground), shown = place(drawn[k], ground);
    EXPECT_NEAR(Distance(stored, shown), 0, 1e-4f);
    EXPECT_EQ(std::memcmp(&segment->world, &kept[k].world, sizeof(Float4x4)), 0);
    EXPECT_EQ(segment->scale, kept[k].scale);
    EXPECT_EQ(segment->radius, kept[k].radius);
    ahead = width;
  }
  EXPECT_LT(axis(drawn[0], 0), size);
  EXPECT_LT(axis(drawn[count - 1], 0), 0.75f * axis(drawn[0], 0));
}

}  // namespace
