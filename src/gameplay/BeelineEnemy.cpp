// Beeline enemy: keeps a unit spacing from every other enemy, turns its +x
// face toward the robot and drives at it, spinning two claws.
#include "gameplay/BeelineEnemy.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"

namespace {

constexpr Float3 kClawPositions[2] = {{0.418f, -0.282f, -0.247f}, {0.418f, -0.282f, 0.257f}};

}  // namespace

BeelineEnemy::BeelineEnemy(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh,
                           Material* material, float speed)
    : Enemy(position, rotation, scale, mesh, material) {
  this->speed = speed;
  // Looked up once for both claws; each list gets its room once.
  Mesh* const clawMesh = resources->meshes["claw"];
  Material* const clawMaterial = resources->materials["clawAndSawMat"];
  parts.reserve(std::size(kClawPositions));
  children.reserve(std::size(kClawPositions));
  for (size_t k = 0; k < std::size(kClawPositions); ++k)
    parts.push_back(new Entity(kClawPositions[k], {0, 0, 0}, {1, 1, 1}, clawMesh, clawMaterial));
  for (Entity* part : parts) {
    part->parent = this;
    part->swayStiffness = 1.0f;
    children.push_back(part);
  }
}

void BeelineEnemy::Update(float dt) {
  KeepApart();
  Chase();
  for (Entity* part : parts) part->Rotate(180, 0, 0);
  Entity::Update(dt);
  ContactPlayer();
}

void BeelineEnemy::KeepApart() {
  if (enemyList == nullptr) return;
  const Float3 here = WorldPosition();
  // Dead enemies still count: they stay where they died.
  for (const Enemy* other : *enemyList) {
    if (other == this || other == nullptr) continue;
    PushAwayFrom(here, other->WorldPosition());
  }
}

void BeelineEnemy::PushAwayFrom(Float3 here, Float3 other) {
  const Float3 away = here - other;
  // The squared test rejects the far majority without a square root; it
  // never rejects one that the exact test below would accept.
  if (Dot(away, away) >= 1.0f) return;
  if (Length(away) < 1.0f) {
    const Float3 n = Normalize(away);
    AddVelocity(2 * n.x, 0, 2 * n.z);
  }
}

void BeelineEnemy::Chase() {
  const Player* robot = resources->player;
  if (robot == nullptr) return;
  const Float3 v = Normalize(robot->WorldPosition() - WorldPosition()) * speed;
  SetRotation(0, -std::atan2(v.z, v.x), 0);
  AddVelocity(v.x, 0, v.z);
}
