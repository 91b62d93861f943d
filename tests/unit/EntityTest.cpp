/*
 * Checks how scene entities move, turn, collide, follow a parent and draw, by setting their state
 * directly, calling Update with a chosen time step and reading the results back. Cases that need
 * no radius or manager pass null for mesh, material and manager-bound state, while the fixture
 * supplies a mesh of radius 1 and a recorded graphics device. World matrices are stored
 * transposed, so translation is read from the last column. Comparisons use memcmp where results
 * must agree bit for bit, including the sign of zero, and a tolerance where trigonometry rounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "ResourceFixture.h"
#include "assets/Mesh.h"
#include "scene/Camera.h"
#include "scene/Entity.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Compares each component by itself. The default tolerance absorbs the small remainders of float
// trigonometry, such as the cosine of kPi / 2, which is not exactly 0.
void ExpectNear(Float3 actual, Float3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// With no mesh the radius is 0, so such an entity has no nose either and suits tests of movement
// alone.
Entity At(Float3 position) { return Entity(position, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr); }

}  // namespace

// Entities that need a mesh (for a radius) or the manager (camera, drawing).
class EntityTest : public ResourceFixture {
 protected:
  // The radius is set by hand after construction, so an entity using this mesh has a radius equal
  // to its largest scale factor. Entities point at the mesh, which as a fixture member outlives
  // the locals of a test body.
  EntityTest() : unitMesh(false, {1, 1, 1}, "no-such-model.none") { unitMesh.radius = 1; }
  Mesh unitMesh;
};

// No Update is called, so the constructor alone must fill the matrix. A scale of 2 leaves the
// translation at 1, 2, 3, which shows that scaling comes before translation.
TEST(Entity, ConstructorStoresTheTransposedWorldMatrix) {
  const Entity entity({1, 2, 3}, {0, 0, 0}, {2, 2, 2}, nullptr, nullptr);
  EXPECT_EQ(entity.world.m[0][3], 1);
  EXPECT_EQ(entity.world.m[1][3], 2);
  EXPECT_EQ(entity.world.m[2][3], 3);
  EXPECT_EQ(entity.world.m[3][0], 0);  // not the untransposed row
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entity.world.m[i][i], 2);
  EXPECT_EQ(entity.world.m[3][3], 1);
  EXPECT_EQ(entity.WorldPosition(), (Float3{1, 2, 3}));
  EXPECT_EQ(entity.radius, 0);
  EXPECT_EQ(entity.nose, (Float3{0, 0, 0}));
}

TEST(Entity, DampingDecidesHowMuchVelocitySurvivesAFrame) {
  struct Case {
    float damping;
    float secondStep;
  };
  // The first half second moves 4 * 0.5 = 2 whatever the damping, because damping acts after the
  // move. With 0.9 a tenth of the velocity is left, 0.4, which adds 0.2 in the second step; with 1
  // nothing is left.
  for (const Case c : {Case{1.0f, 0.0f}, Case{0.9f, 0.2f}}) {
    SCOPED_TRACE(c.damping);
    Entity entity = At({0, 0, 0});
    entity.damping = c.damping;
    entity.AddVelocity(0, 0, 4);
    entity.Update(0.5f);
    EXPECT_FLOAT_EQ(entity.position.z, 2);
    entity.Update(0.5f);
    EXPECT_NEAR(entity.position.z, 2 + c.secondStep, 1e-6f);
    EXPECT_NEAR(entity.WorldPosition().z, 2 + c.secondStep, 1e-6f);
  }
}

TEST(Entity, RotateTakesDegreesPerSecondForOneFrame) {
  Entity entity = At({0, 0, 0});
  entity.Rotate(0, 90, 0);
  entity.Update(1);
  // The expected value uses the same rounded degrees-to-radians factor, so exact equality holds
  // where a product with kPi / 180 might differ in the last bit.
  EXPECT_EQ(entity.rotation.y, 90 * 0.0174532924f);
  EXPECT_EQ(entity.rotation.x, 0);
  // The turn rate is used up by one update, so without another Rotate call the yaw stays where it
  // was.
  entity.Update(1);
  EXPECT_EQ(entity.rotation.y, 90 * 0.0174532924f);
}

TEST(Entity, RotateTowardStepsDownOnEqualAngles) {
  Entity entity = At({0, 0, 0});
  Entity target = At({0, 0, 0});
  target.rotation = {0, 1, 0};
  // Each axis is compared by itself and gets a full step up only if the target's angle is greater.
  // Here x and z are equal and so step down, while y goes from 0 towards 1 and steps up. Only the
  // turn rate is set; the angles wait for an update.
  entity.RotateToward(&target, 10);
  const float step = 10 * 0.0174532924f;
  EXPECT_EQ(entity.angularVelocity.x, -step);
  EXPECT_EQ(entity.angularVelocity.y, step);
  EXPECT_EQ(entity.angularVelocity.z, -step);
}

TEST(Entity, LocalPushesTurnWithTheEntity) {
  struct Case {
    Float3 rotation;
    Float3 push;  // right, up, forward
    Float3 world;
  };
  // Only some components are scaled by a cosine. Under a pitch of 0.5 a forward push of 2 keeps
  // its full z of 2 and gains a y of -2 * sin(0.5), about -0.96, so the resulting velocity is
  // longer than the push. An upward push under roll does get the cosine, but a sideways one keeps
  // its full x.
  const Case cases[] = {
      {{0, kPi / 2, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, kPi / 2, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0.5f, 0, 0}, {0, 0, 2}, {0, -2 * std::sin(0.5f), 2}},
      {{0.5f, 0, 0}, {0, 1, 0}, {0, 1, std::sin(0.5f)}},
      {{0, 0, 0.3f}, {0, 1, 0}, {-std::sin(0.3f), std::cos(0.3f), 0}},
      {{0, 0, 0.3f}, {1, 0, 0}, {1, std::sin(0.3f), 0}},
  };
  for (const Case& c : cases) {
    Entity entity = At({0, 0, 0});
    entity.rotation = c.rotation;
    entity.MoveLocal(c.push.x, c.push.y, c.push.z);
    ExpectNear(entity.velocity, c.world);
    // The push is also kept as given, in the entity's own axes, apart from the turned velocity.
    EXPECT_EQ(entity.localMove, c.push);
  }
}

TEST_F(EntityTest, CollisionNeedsDistanceStrictlyBelowTheRadiusSum) {
  struct Case {
    float distance;
    bool collides;
  };
  // Both radii are 1, so the sum is 2 and spheres that just touch at distance 2 do not collide.
  for (const Case c : {Case{2.0f, false}, Case{1.99f, true}, Case{2.01f, false}}) {
    const Entity a({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, &unitMesh, nullptr);
    const Entity b({0, c.distance, 0}, {0, 0, 0}, {1, 1, 1}, &unitMesh, nullptr);
    EXPECT_EQ(a.radius, 1);
    EXPECT_EQ(a.Collides(&b), c.collides) << c.distance;
  }
}

TEST_F(EntityTest, RadiusFollowsTheLargestScaleButNotALaterMesh) {
  Entity entity({0, 0, 0}, {0, 0, 0}, {1, 3, 2}, &unitMesh, nullptr);
  EXPECT_EQ(entity.radius, 3);
  // The scale becomes (2, 3, 2), whose largest factor is still 3. This also shows that ScaleBy
  // multiplies, as adding would have given 4.
  entity.ScaleBy(2, 1, 1);
  EXPECT_EQ(entity.radius, 3);
  // The largest signed factor counts, not the largest size, and the result is held at 0 or above:
  // -5 gives 0, not 5.
  entity.SetScale(-5, -5, -5);
  EXPECT_EQ(entity.radius, 0);

  Entity sky = At({0, 0, 0});
  // Assigning the mesh directly does not recompute the radius, so an entity built without a mesh
  // keeps 0 and stays without extent for collisions.
  sky.mesh = &unitMesh;
  EXPECT_EQ(sky.radius, 0);
}

TEST_F(EntityTest, NoseLiesOneAndAHalfRadiiAhead) {
  // Scale 2 on a mesh of radius 1 gives radius 2 and a nose length of 1.5 * 2 = 3, and the yaw of
  // a quarter turn swings it from z to x.
  Entity entity({0, 0, 0}, {0, kPi / 2, 0}, {2, 2, 2}, &unitMesh, nullptr);
  ExpectNear(entity.nose, {3, 0, 0});
}

// Every update's matrix and nose equal those of an entity built fresh at the
// same angles, whatever turned it: its own turn rate, a new rotation, or a
// rotation set back to one it had before.
TEST_F(EntityTest, MatrixAndNoseFollowEveryChangeOfRotation) {
  Entity entity({1, 2, 3}, {0.3f, 0, 0}, {2, 2, 2}, &unitMesh, nullptr);
  const auto fresh = [&](Float3 rotation) {
    return Entity({1, 2, 3}, rotation, {2, 2, 2}, &unitMesh, nullptr);
  };
  // The steps run on one entity in this order, each starting from the rotation the last one left.
  // The two equal turns of 90 degrees per second over half a second give yaws of 45 and then 90
  // degrees, so equal rates must not be taken for equal angles. The empty step covers an update in
  // which nothing turns.
  const std::function<void()> changes[] = {
      [&] { entity.Rotate(0, 90, 0); },
      [&] { entity.Rotate(0, 90, 0); },
      [&] { entity.SetRotation(0.3f, 0, 0); },  // the start again
      [&] { entity.SetRotation(-0.0f, 0, 0); },
      [&] { entity.SetRotation(0, 0, 0.5f); },
      [&] {},
      [&] { entity.Rotate(45, 0, 45); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    // The nose is made from the angles held before the update's turn, while the matrix uses the
    // angles after it. Keeping the old rotation here lets both be checked against the right one.
    const Float3 before = entity.rotation;
    entity.Update(0.5f);
    const Entity expected = fresh(entity.rotation);
    // A bytewise comparison also catches a zero of the wrong sign, which the == operator would let
    // through.
    EXPECT_EQ(std::memcmp(&entity.world, &expected.world, sizeof(Float4x4)), 0);
    const Float3 nose = fresh(before).nose;
    EXPECT_EQ(entity.nose, nose);
  }
}

// A yaw rotation kept from the caller's half-angle sine and cosine is the
// one the entity would build; given values that do not belong to its angles
// (a pitch, a zero of the other sign, not exactly half the yaw), it keeps
// nothing and builds its own.
TEST_F(EntityTest, AKeptYawRotationIsUsedOnlyForItsOwnAngles) {
  // The using-declarations inherit the constructors and make KeepYawRotation callable from the
  // test through a public name.
  struct YawKeeper : Entity {
    using Entity::Entity;
    using Entity::KeepYawRotation;
  };
  const float half = 0.6f;
  // The cases that must be refused pass 0.5 for both sine and cosine. Their squares add up to 0.5
  // instead of 1, so they belong to no angle, and using them by mistake would change the matrix.
  const struct {
    const char* name;
    Float3 rotation;
    float halfYaw, sine, cosine;
  } cases[] = {
      {"its own", {0, 2 * half, 0}, half, std::sin(half), std::cos(half)},
      {"a zero yaw of either sign", {0, -0.0f, 0}, -0.0f, -0.0f, 1},
      {"with a pitch", {0.3f, 2 * half, 0}, half, 0.5f, 0.5f},
      {"a pitch of -0", {-0.0f, 2 * half, 0}, half, 0.5f, 0.5f},
      {"a roll", {0, 2 * half, 0.2f}, half, 0.5f, 0.5f},
      {"not half the yaw", {0, 2 * half, 0}, std::nextafter(half, 1.0f), 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Construction uses other angles than the case, so a rotation left over from them would show
    // up in the comparison as well.
    YawKeeper entity({1, 2, 3}, {0.1f, 0.2f, 0.3f}, {2, 2, 2}, &unitMesh, nullptr);
    entity.SetRotation(c.rotation);
    entity.KeepYawRotation(c.halfYaw, c.sine, c.cosine);
    // No turn rate is set, so the angles remain those of the case and both matrix and nose can be
    // compared with an entity built at them.
    entity.Update(0.5f);
    const Entity expected({1, 2, 3}, c.rotation, {2, 2, 2}, &unitMesh, nullptr);
    EXPECT_EQ(std::memcmp(&entity.world, &expected.world, sizeof(Float4x4)), 0);
    EXPECT_EQ(std::memcmp(&entity.nose, &expected.nose, sizeof(Float3)), 0);
  }
}

// A child's world matrix as the row-by-column product adds it: local
// scale x rotation x translation, times the parent's (stored transposed)
// world, each sum in index order; and its nose from the same rotation.
struct ChildPose {
  // Stored transposed, like the world matrix of an entity, so that the two can be compared byte
  // for byte.
  Float4x4 world;
  Float3 nose;
};

// Works out a child's pose apart from Update, reading the child's angles, scale, position and
// radius as they are now. The parent's world matrix must already be up to date, because it is used
// as it stands.
ChildPose ExpectedPose(const Entity& child, const Entity& parent) {
  const Float3 a = child.rotation, s = child.scale, t = child.position;
  const Float4x4 r = MatrixRotationQuaternion(QuaternionRotationRollPitchYaw(a.x, a.y, a.z));
  const float factors[3] = {s.x, s.y, s.z};
  // Only the first three columns and the corner are filled in below. The product relies on a new
  // Float4x4 holding 0 in the rest of the last column.
  Float4x4 local;
  // Each row is multiplied by one factor, which puts the scale before the rotation for row
  // vectors.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) local.m[i][j] = factors[i] * r.m[i][j];
  local.m[3][0] = t.x;
  local.m[3][1] = t.y;
  local.m[3][2] = t.z;
  local.m[3][3] = 1;
  ChildPose pose;
  // The parent's matrix is read with its indices swapped because it is stored transposed, and the
  // result is written to [j][i] for the same reason. The order of the four terms matters: float
  // addition is not associative, so regrouping them could change the last bit and fail the memcmp.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      pose.world.m[j][i] =
          local.m[i][0] * parent.world.m[j][0] + local.m[i][1] * parent.world.m[j][1] +
          local.m[i][2] * parent.world.m[j][2] + local.m[i][3] * parent.world.m[j][3];
  // The nose is the rotation's forward row at one and a half radii. It is an offset, so neither
  // the child's position nor the parent's matrix enters into it.
  const float noseLength = 1.5f * child.radius;
  pose.nose = {noseLength * r.m[2][0], noseLength * r.m[2][1], noseLength * r.m[2][2]};
  return pose;
}

// Children that turn alike share one rotation build, yet each ends every
// update with the world matrix and kept rotation its own angles give, bit
// for bit: when a sibling turns differently, and when one holds a yaw of -0
// beside +0 (equal as numbers, but their matrices' zeros differ in sign).
TEST_F(EntityTest, ChildrenTurningAlikeEachGetTheirOwnAnglesMatrix) {
  // Values such as 5.1 and 0.3 have no exact float form, so a changed order of products or sums
  // can show in the last bit.
  Entity parent({5.1f, 1.3f, 2.7f}, {0.3f, 0.5f, 0.2f}, {2, 1.5f, 3}, &unitMesh, nullptr);
  Entity first({-0.7f, 0.5f, -0.3f}, {0, 0, 0}, {1, 1, 1}, &unitMesh, nullptr);
  Entity second({0.5f, 0.3f, -0.5f}, {0, 0, 0}, {1, 1, 1}, &unitMesh, nullptr);
  Entity third({0.2f, 0.0f, 0.7f}, {0, 0, 0}, {1, 1, 1}, &unitMesh, nullptr);
  Entity* const children[] = {&first, &second, &third};
  // Both links are needed: the parent's list is how its Update reaches the child, and the child's
  // pointer is how the child finds the matrix to multiply by.
  for (Entity* child : children) {
    child->parent = &parent;
    parent.children.push_back(child);
  }
  const auto turnAll = [&] {
    for (Entity* child : children) child->Rotate(0, 200, 0);
  };
  // A turn rate of -0 keeps a yaw of -0 through the update's step.
  const auto holdNegativeZero = [](Entity& child) {
    // Adding +0 to -0 gives +0, so a plain zero rate would lose the sign during the update,
    // whereas -0 plus -0 stays -0.
    child.SetRotation(0, -0.0f, 0);
    child.angularVelocity = {0, -0.0f, 0};
  };
  // The first step turns all three alike, by 200 * 0.5 = 100 degrees. The second makes the middle
  // child differ from its neighbours, and the last two put zeros of opposite sign side by side in
  // both orders, so a match by == would hand one child its sibling's matrix.
  const std::function<void()> steps[] = {
      turnAll,
      [&] {
        turnAll();
        second.Rotate(0, 1, 0);
      },
      [&] {
        holdNegativeZero(first);
        second.SetRotation(0, 0, 0);
        holdNegativeZero(third);
      },
      [&] {
        first.SetRotation(0, 0, 0);
        holdNegativeZero(second);
      },
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    // One call updates the parent and then the children, so the expected poses below can use the
    // parent's finished matrix.
    parent.Update(0.5f);
    for (size_t k = 0; k < std::size(children); ++k) {
      SCOPED_TRACE(testing::Message() << "step " << i << ", child " << k);
      const ChildPose expected = ExpectedPose(*children[k], parent);
      EXPECT_EQ(std::memcmp(&children[k]->world, &expected.world, sizeof(Float4x4)), 0);
      // A still step's nose shows the kept rotation.
      Entity still = *children[k];
      // A step of zero time leaves the angles alone and builds the nose from those the last update
      // ended with. It runs on a copy so that the real child enters the next step undisturbed.
      still.Update(0);
      EXPECT_EQ(std::memcmp(&still.nose, &expected.nose, sizeof(Float3)), 0);
    }
  }
}

TEST_F(EntityTest, AngleToIsHorizontalAndUnsigned) {
  struct Case {
    Float3 other;
    float degrees;
  };
  // Height is ignored, so (0, 7, 5) still counts as straight ahead, and left and right both give
  // 90. A target directly overhead gives 0 rather than an undefined angle.
  const Case cases[] = {
      {{0, 0, 5}, 0},   {{0, 7, 5}, 0}, {{0, 0, -5}, 180}, {{5, 0, 0}, 90},
      {{-5, 0, 0}, 90}, {{0, 9, 0}, 0},  // straight above: no horizontal direction at all
  };
  const Entity self({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, &unitMesh, nullptr);
  for (const Case& c : cases) {
    const Entity other = At(c.other);
    EXPECT_NEAR(self.AngleTo(&other), c.degrees, 1e-3f) << c.other.x << " " << c.other.z;
  }
  // Without a radius there is no nose to compare with.
  const Entity noNose = At({0, 0, 0});
  const Entity ahead = At({0, 0, 5});
  EXPECT_EQ(noNose.AngleTo(&ahead), 0);
}

TEST(Entity, ChildFollowsItsParentInTheSameUpdate) {
  // The half turn sends the child's local x of 1 to -1, so in the second part the parent at 6 puts
  // it at 5. Update(0) moves nothing but still rebuilds both matrices.
  Entity parent({5, 0, 0}, {0, kPi, 0}, {1, 1, 1}, nullptr, nullptr);
  Entity child = At({0, 1, 0});
  child.parent = &parent;
  parent.children.push_back(&child);
  parent.Update(0);
  ExpectNear(child.WorldPosition(), {5, 1, 0});

  child.SetPosition(1, 1, 0);  // a yaw of pi mirrors local x
  parent.SetPosition(6, 0, 0);
  parent.Update(0);
  ExpectNear(child.WorldPosition(), {5, 1, 0});
}

TEST(Entity, SwayReachesTheWorldMatrixOnlyBelowFullStiffness) {
  Entity parent = At({0, 0, 0});
  Entity stiff = At({0, 0, 0});
  Entity loose = At({0, 0, 0});
  // Half stiffness lets the sway show. Neither entity has its parent pointer set, so their world
  // positions come from their own position and sway, without the parent's movement.
  loose.swayStiffness = 0.5f;
  parent.children.push_back(&stiff);
  parent.attached.push_back(&loose);
  parent.AddVelocity(1, 0, 0);
  parent.Update(0.5f);
  // The parent moved 1 * 0.5 along x, and both kinds of follower receive the opposite of that
  // move. The stiff one carries the offset without showing it in its matrix.
  ExpectNear(stiff.swayOffset, {-0.5f, 0, 0});
  ExpectNear(loose.swayOffset, {-0.5f, 0, 0});
  ExpectNear(stiff.WorldPosition(), {0, 0, 0});

  loose.Update(0.5f);  // attached entities are updated by their own owner
  // The matrix takes the full offset of -0.5 before it decays. The offset then shrinks by 1 - 0.25
  // = 0.75, to -0.375.
  ExpectNear(loose.WorldPosition(), {-0.5f, 0, 0});
  ExpectNear(loose.swayOffset, {-0.5f * 0.75f, 0, 0});  // a = (1 - 0.5) * 0.5
}

TEST(Entity, FollowingTerrainWithoutTerrainKeepsTheIntegratedHeight) {
  Entity entity = At({0, 3, 0});
  // The flag has no effect without a terrain to follow, so the height is simply 3 + 2 * 0.5 = 4.
  entity.followsTerrain = true;
  entity.AddVelocity(0, 2, 0);
  entity.Update(0.5f);
  EXPECT_EQ(entity.position.y, 4);
}

TEST_F(EntityTest, FacingTheCameraUsesLastFramesWorldPosition) {
  Camera camera;
  manager->camera = &camera;
  struct Case {
    Float3 at;
    float yaw;
  };
  // The world matrix still holds c.at when the yaw is chosen, so (10, 0, 0) gives a quarter turn.
  // Using the new position, with equal x and z, would give an eighth of a turn in each case. The
  // first case has no direction at all and falls back to 0.
  for (const Case c : {Case{{0, 0, 0}, 0}, Case{{0, 0, 10}, 0}, Case{{10, 0, 0}, kPi / 2},
                       Case{{0, 0, -10}, kPi}}) {
    Entity entity = At(c.at);
    entity.facesCamera = true;
    // Angles set beforehand must leave no trace: the expected matrix contains neither the pitch of
    // 0.3 nor the yaw of 0.4.
    entity.rotation = {0.3f, 0.4f, 0};
    entity.SetPosition(50, 50, 50);  // takes effect in world only after this update
    entity.Update(0);
    const Float4x4 expected =
        MatrixTranspose(MatrixRotationY(c.yaw) * MatrixTranslation({50, 50, 50}));
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(entity.world.m[i][j], expected.m[i][j], 1e-5f);
  }
}

TEST_F(EntityTest, FacingTheCameraTakesTheSineOfTheHeightAsPitch) {
  Camera camera;
  manager->camera = &camera;
  Entity entity = At({0, 10, 0});
  entity.facesCamera = true;
  entity.Update(0);
  // The height is that of the unit direction, so 10 straight up counts as 1 and the pitch is
  // -sin(1), about -0.84 radians, rather than a quarter turn.
  const Float4x4 expected =
      MatrixTranspose(MatrixRotationX(-std::sin(1.0f)) * MatrixTranslation({0, 10, 0}));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(entity.world.m[i][j], expected.m[i][j], 1e-5f);
}

TEST_F(EntityTest, DrawBindsMaterialUploadsBothBlocksThenDrawsMeshAndChildren) {
  // Draw uploads into these buffers, so they have to exist before it is called.
  CreateConstantBuffers();
  GpuVertexShader* vs = nullptr;
  GpuPixelShader* ps = nullptr;
  device->CreateVertexShader("v", 1, "v.glsl", &vs);
  device->CreatePixelShader("p", 1, "p.glsl", &ps);
  Material material(vs, ps, nullptr, "", "", "");
  GpuTexture2D* texture = nullptr;
  device->CreateTexture2D(
      {4, 4, 1, 1, Format::R8G8B8A8_UNorm, {1, 0}, Usage::Default, BindFlag::ShaderResource, 0, 0},
      nullptr, &texture);
  device->CreateShaderResourceView(texture, &material.normalTexture);
  SafeRelease(texture);

  // The constructor sets the map flags from the material, which is why the normal texture is put
  // in place before the entity is built.
  Entity parent({1, 2, 3}, {0, 0, 0}, {1, 1, 1}, &unitMesh, &material);
  EXPECT_TRUE(parent.hasNormalMap);
  EXPECT_FALSE(parent.hasLightMap);
  Entity child = At({0, 0, 0});  // no mesh, no material
  parent.children.push_back(&child);
  // Drops the calls recorded during setup, so that index 0 below is the first call made by Draw.
  gpu.Clear();
  parent.Draw();

  std::vector<std::string> names;
  for (const GpuCall& call : gpu.calls) names.push_back(call.name);
  // The parent accounts for the first eleven calls. The child has no material to bind and no mesh
  // to draw, yet still uploads its two blocks.
  const std::vector<std::string> expected = {
      "VSSetShader",          "PSSetShader",      "PSSetShaderResources", "PSSetShaderResources",
      "PSSetShaderResources", "PSSetSamplers",    "UpdateSubresource",    "UpdateSubresource",
      "IASetVertexBuffers",   "IASetIndexBuffer", "DrawIndexed",          "UpdateSubresource",
      "UpdateSubresource"};  // the child: constants, no draw
  EXPECT_EQ(names, expected);
  EXPECT_EQ(gpu.calls[0].objects[0], vs);
  EXPECT_EQ(gpu.calls[1].objects[0], ps);
  // All three texture slots are set even when the material has only one texture. Binding null to
  // an empty slot keeps an earlier material's texture from staying there.
  for (uint32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(gpu.calls[2 + slot].slot, slot);
  EXPECT_EQ(gpu.calls[2].objects[0], nullptr);
  EXPECT_EQ(gpu.calls[3].objects[0], material.normalTexture);

  const GpuCall& objectUpload = gpu.calls[6];
  EXPECT_EQ(objectUpload.objects[0], manager->objectConstantBuffer);
  EXPECT_EQ(objectUpload.values[0], 0);  // no box
  // The world matrix comes first in the uploaded block, so copying from its start is enough.
  Float4x4 uploadedWorld;
  std::memcpy(&uploadedWorld, objectUpload.bytes.data(), sizeof uploadedWorld);
  EXPECT_EQ(uploadedWorld.m[0][3], 1);
  EXPECT_EQ(uploadedWorld.m[2][3], 3);
  EXPECT_EQ(gpu.calls[7].objects[0], manager->frameConstantBuffer);
  EXPECT_EQ(manager->frameConstants.hasNormalMap, 0);  // the child's write came last

  vs->Release();
  ps->Release();
}

TEST_F(EntityTest, InvisibleEntitiesDrawNothingNorTheirChildren) {
  CreateConstantBuffers();
  Entity parent = At({0, 0, 0});
  // The child is visible itself and has a mesh, so a call would be recorded if the parent's flag
  // did not stop the whole subtree.
  Entity child({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, &unitMesh, nullptr);
  parent.children.push_back(&child);
  parent.visible = false;
  gpu.Clear();
  parent.Draw();
  EXPECT_TRUE(gpu.calls.empty());
}

TEST(GameEntity, AddFuelClampsToTheMaximumThenToZero) {
  struct Case {
    float fuel, maxFuel, delta, expected;
  };
  // The last case fixes the order of the clamps: a maximum of -5 pulls 10 down to -5, and the
  // lower limit then lifts it to 0. Clamping to zero first would leave -5.
  const Case cases[] = {{450, 500, 100, 500}, {10, 500, -20, 0}, {10, 500, 5, 15}, {10, -5, 0, 0}};
  for (const Case& c : cases) {
    GameEntity entity({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, nullptr, nullptr);
    entity.fuel = c.fuel;
    entity.maxFuel = c.maxFuel;
    entity.AddFuel(c.delta);
    EXPECT_EQ(entity.fuel, c.expected);
  }
}
