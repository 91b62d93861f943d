// Transform, kinematics and drawing shared by every placed object. Velocities
// and turn rates are per-frame requests: damping removes them at the end of
// each update, so with the default damping of 1.0 they act for one frame.
#include "scene/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "scene/Camera.h"
#include "scene/Terrain.h"

namespace {

constexpr float kDegreesToRadians = 0.0174532924f;
constexpr double kRadiansToDegrees = 57.295826;

// The roll-pitch-yaw rotation, built through a quaternion.
Float4x4 RotationMatrix(Float3 pitchYawRoll) {
  return MatrixRotationQuaternion(
      QuaternionRotationRollPitchYaw(pitchYawRoll.x, pitchYawRoll.y, pitchYawRoll.z));
}

Float3 Multiply(Float3 a, Float3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// scaling(s) x r x translation(t), without the products with zero and one
// (the same values for finite inputs; this runs thousands of times a frame).
Float4x4 ScaleRotateTranslate(Float3 s, const float (&r)[3][3], Float3 t) {
  Float4x4 m;
  const float factors[3] = {s.x, s.y, s.z};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = factors[i] * r[i][j];
  m.m[3][0] = t.x;
  m.m[3][1] = t.y;
  m.m[3][2] = t.z;
  m.m[3][3] = 1;
  return m;
}

// a x transpose(b), reading b in place.
Float4x4 MultiplyByTransposed(const Float4x4& a, const Float4x4& b) {
  Float4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[j][0] + a.m[i][1] * b.m[j][1] + a.m[i][2] * b.m[j][2] +
                  a.m[i][3] * b.m[j][3];
  return r;
}

// The upper 3 x 3 of MatrixRotationQuaternion(q), written in place: the
// same products, without the full matrix.
void RotationOfQuaternion(const Quaternion& q, float (&r)[3][3]) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r[0][0] = 1 - 2 * (yy + zz);
  r[0][1] = 2 * (xy + wz);
  r[0][2] = 2 * (xz - wy);
  r[1][0] = 2 * (xy - wz);
  r[1][1] = 1 - 2 * (xx + zz);
  r[1][2] = 2 * (yz + wx);
  r[2][0] = 2 * (xz + wy);
  r[2][1] = 2 * (yz - wx);
  r[2][2] = 1 - 2 * (xx + yy);
}

void BuildRotation(Float3 pitchYawRoll, float (&r)[3][3]) {
  RotationOfQuaternion(
      QuaternionRotationRollPitchYaw(pitchYawRoll.x, pitchYawRoll.y, pitchYawRoll.z), r);
}

bool IsPositiveZero(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits == 0;
}

// Four lanes with IEEE arithmetic in each: the same floats as the scalar
// products and sums, in the same order, four at a time.
using Lanes = float __attribute__((vector_size(16)));

Lanes Load(const float* p) {
  Lanes v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

void Store(float* p, Lanes v) { __builtin_memcpy(p, &v, sizeof v); }

// transpose(scaling(s) x r x translation(t) [x transpose(parentWorld)]),
// straight into world. Column k of the local matrix is row k of the result
// without a parent; with one, row j is the sum over k of parentWorld[j][k]
// times column k, added in k order as the row-by-column product adds.
void ComposeWorld(Float3 s, const float (&r)[3][3], Float3 t, const Float4x4* parentWorld,
                  Float4x4* world) {
  const Lanes factors = {s.x, s.y, s.z, 1};
  const Lanes columns[4] = {factors * Lanes{r[0][0], r[1][0], r[2][0], t.x},
                            factors * Lanes{r[0][1], r[1][1], r[2][1], t.y},
                            factors * Lanes{r[0][2], r[1][2], r[2][2], t.z}, Lanes{0, 0, 0, 1}};
  for (int j = 0; j < 4; ++j) {
    if (!parentWorld) {
      Store(world->m[j], columns[j]);
      continue;
    }
    const Lanes p = Load(parentWorld->m[j]);
    Store(world->m[j],
          p[0] * columns[0] + p[1] * columns[1] + p[2] * columns[2] + p[3] * columns[3]);
  }
}

}  // namespace

Entity::Entity(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material)
    : position(position), rotation(rotation), scale(scale), material(material), mesh(mesh) {
  RecomputeRadius();
  if (material) {
    hasNormalMap = material->normalTexture != nullptr;
    hasLightMap = material->lightmapTexture != nullptr;
  }
  rotationAngles = rotation;
  BuildRotation(rotation, rotationMatrix);
  // A zero step makes world and nose valid and changes nothing else.
  Entity::Update(0);
}

Entity::~Entity() = default;

void Entity::RecomputeRadius() {
  const float largest = std::max({scale.x, 0.0f, scale.y, scale.z});
  radius = mesh ? largest * mesh->radius : 0;
}

void Entity::AddVelocity(float x, float y, float z) { velocity += Float3{x, y, z}; }

Float3 Entity::LocalToWorld(float right, float up, float forward) const {
  const float p = rotation.x, w = rotation.y, r = rotation.z;
  Float3 out;
  // A zero component contributes nothing; its sines are not evaluated.
  if (right != 0) out += Float3{std::cos(w) * right, std::sin(r) * right, -std::sin(w) * right};
  if (up != 0) out += Float3{-std::sin(r) * up, std::cos(r) * up, std::sin(p) * up};
  if (forward != 0)
    out += Float3{std::sin(w) * forward, -std::sin(p) * forward, std::cos(w) * forward};
  return out;
}

void Entity::MoveLocal(float right, float up, float forward) {
  const Float3 push = LocalToWorld(right, up, forward);
  AddVelocity(push.x, push.y, push.z);
  localMove += Float3{right, up, forward};
}

void Entity::Rotate(float pitchDeg, float yawDeg, float rollDeg) {
  if (pitchDeg != 0) angularVelocity.x += pitchDeg * kDegreesToRadians;
  if (yawDeg != 0) angularVelocity.y += yawDeg * kDegreesToRadians;
  if (rollDeg != 0) angularVelocity.z += rollDeg * kDegreesToRadians;
}

void Entity::RotateToward(const Entity* target, float stepDeg) {
  const float dx = target->rotation.x > rotation.x ? stepDeg : -stepDeg;
  const float dy = target->rotation.y > rotation.y ? stepDeg : -stepDeg;
  const float dz = target->rotation.z > rotation.z ? stepDeg : -stepDeg;
  Rotate(dx, dy, dz);
}

void Entity::ScaleBy(float x, float y, float z) {
  scale = Multiply(scale, {x, y, z});
  RecomputeRadius();
}

void Entity::SetPosition(float x, float y, float z) { position = {x, y, z}; }
void Entity::SetPosition(Float3 value) { position = value; }

void Entity::SetScale(float x, float y, float z) {
  scale = {x, y, z};
  RecomputeRadius();
}
void Entity::SetScale(Float3 value) {
  scale = value;
  RecomputeRadius();
}

void Entity::SetRotation(float x, float y, float z) { rotation = {x, y, z}; }
void Entity::SetRotation(Float3 value) { rotation = value; }

void Entity::SetTint(float r, float g, float b, float /*a*/) { tint = {r, g, b}; }
void Entity::SetTint(float r, float g, float b) { tint = {r, g, b}; }
void Entity::SetTint(Float3 value) { tint = value; }

const Entity::Rotation3x3& Entity::Rotation(Float3 angles) {
  if (std::memcmp(&angles, &rotationAngles, sizeof angles) != 0) {
    rotationAngles = angles;
    if (!CopyRotationOfSibling(angles)) BuildRotation(angles, rotationMatrix);
  }
  return rotationMatrix;
}

void Entity::KeepYawRotation(float halfYaw, float halfSine, float halfCosine) {
  const float halfOfYaw = rotation.y * 0.5f;
  if (!IsPositiveZero(rotation.x) || !IsPositiveZero(rotation.z) ||
      std::memcmp(&halfOfYaw, &halfYaw, sizeof halfYaw) != 0)
    return;
  // HalfAngleSineCosine's values for the zero pitch and roll.
  RotationOfQuaternion(QuaternionFromHalfAngles(0, 1, halfSine, halfCosine, 0, 1), rotationMatrix);
  rotationAngles = rotation;
}

bool Entity::CopyRotationOfSibling(Float3 angles) {
  if (!parent) return false;
  for (const Entity* sibling : parent->children) {
    if (sibling == this) return false;
    if (std::memcmp(&sibling->rotationAngles, &angles, sizeof angles) == 0) {
      std::memcpy(rotationMatrix, sibling->rotationMatrix, sizeof rotationMatrix);
      return true;
    }
  }
  return false;
}

void Entity::Update(float dt) {
  // (0, 0, 1.5 radius) through the rotation is 1.5 radius times its third row.
  const Float3 rotationBefore = rotation;
  const Rotation3x3& before = Rotation(rotationBefore);
  const float noseLength = 1.5f * radius;
  nose = {noseLength * before[2][0], noseLength * before[2][1], noseLength * before[2][2]};

  position += velocity * dt;
  if (followsTerrain && resources && resources->terrain)
    position.y = resources->terrain->SurfaceHeight(position.x, position.y, position.z) + radius;
  rotation += angularVelocity * dt;

  // Sway impulse for the children, then for the attached entities.
  for (const std::vector<Entity*>* list : {&children, &attached}) {
    for (Entity* c : *list) {
      c->swayOffset -= (velocity - 2 * swayOffset) * dt;
      c->swayRotation -= (angularVelocity - 2 * swayRotation) * dt;
    }
  }

  const float keep = 1 - damping;
  localMove = localMove * keep;
  velocity = velocity * keep;
  angularVelocity = angularVelocity * keep;

  Float3 angles = rotation;
  if (facesCamera && resources && resources->camera) {
    // world still holds the previous update's matrix here.
    const Float3 d = Normalize(WorldPosition() - resources->camera->WorldPosition());
    angles = {-std::sin(d.y), std::atan2(d.x, d.z), rotation.z};
  }
  // Unchanged angles find the matrix kept from the nose above.
  const Rotation3x3& r = Rotation(angles);

  if (swayStiffness < 1) {
    Float4x4 m = ScaleRotateTranslate(scale, r, position);
    if (parent) m = MultiplyByTransposed(m, parent->world);
    m = m * MatrixTranslation(swayOffset) * RotationMatrix(swayRotation);
    const float a = (1 - dt) * swayStiffness;
    swayOffset = swayOffset * (1 - a);
    swayRotation = swayRotation * (1 - 0.9f * a);
    world = MatrixTranspose(m);
  } else {
    ComposeWorld(scale, r, position, parent ? &parent->world : nullptr, &world);
  }

  for (Entity* c : children) c->Update(dt);
  colorTime += dt;
  age += dt;
}

void Entity::Draw() {
  if (!visible) return;
  DrawAlone();
  for (Entity* c : children) c->Draw();
}

void Entity::DrawAlone() { DrawAlone(world); }

void Entity::DrawAlone(const Float4x4& drawnWorld) {
  if (!visible) return;
  DrawCulling& culling = resources->drawCulling;
  // NOTE: a draw without a material inherits what an object skipped in full
  // would have left, so that object's draws are made first: they write the
  // same blocks this one is about to write.
  if (material == nullptr) culling.Settle();
  resources->objectConstants.world = drawnWorld;
  FrameConstants& frame = resources->frameConstants;
  frame.opacity = opacity;
  frame.hasNormalMap = hasNormalMap ? 1 : 0;
  frame.lit = lit ? 1 : 0;
  frame.tint = tint;
  frame.hasLightMap = hasLightMap ? 1 : 0;

  if (culling.Skips(mesh, material, drawnWorld)) return;
  culling.HandOn(material);
  if (material) material->Bind(*resources->context);
  resources->UploadDrawBlocks();
  if (mesh) mesh->Draw();
}

void Entity::DrawOverlay() {}

bool Entity::Collides(const Entity* other) const {
  return Overlap(WorldPosition(), radius, other->WorldPosition(), other->radius);
}

float Entity::AngleTo(const Entity* other) const {
  const Float3 here = WorldPosition(), there = other->WorldPosition();
  const double ax = nose.x, az = nose.z;
  const double bx = double(there.x) - here.x, bz = double(there.z) - here.z;
  const double lengths = std::sqrt(ax * ax + az * az) * std::sqrt(bx * bx + bz * bz);
  // No direction to compare: report no angle at all rather than NaN.
  if (lengths == 0) return 0;
  // Rounding can push the cosine just past ±1, where acos has no value.
  const double cosine = std::clamp((ax * bx + az * bz) / lengths, -1.0, 1.0);
  return float(std::acos(cosine) * kRadiansToDegrees);
}

GameEntity::GameEntity(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh,
                       Material* material)
    : Entity(position, rotation, scale, mesh, material) {}

GameEntity::~GameEntity() {
  for (Entity* part : parts) delete part;
  parts.clear();
}

void GameEntity::AddFuel(float delta) {
  fuel += delta;
  if (fuel > maxFuel) fuel = maxFuel;
  if (fuel < 0) fuel = 0;
}
