// Beeline enemy: keeps a unit spacing from every other enemy, turns its +x
// face toward the robot and drives at it, spinning two claws.
#include "gameplay/BeelineEnemy.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/World.h"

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
    parts.push_back(claws.Make(k, kClawPositions[k], clawMesh, clawMaterial));
  for (Entity* part : parts) {
    part->parent = this;
    part->swayStiffness = 1.0f;
    children.push_back(part);
  }
}

BeelineEnemy::~BeelineEnemy() { InPlaceParts<2>::DestroyParts(&parts); }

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
  if (const EnemyWalkPositions* walk = WalkPositionsOf(enemyList);
      walk && walk->current < walk->count && (*enemyList)[walk->current] == this) {
    KeepApartInWalk(here, *walk);
    return;
  }
  for (const Enemy* other : *enemyList) {
    if (other == this || other == nullptr) continue;
    PushAwayFrom(here, other->WorldPosition());
  }
}

// Nearly every entry is far away: the squared distances of a block, computed
// as PushAwayFrom computes its own, leave the few worth its full test, which
// then runs on them in list order.
void BeelineEnemy::KeepApartInWalk(Float3 here, const EnemyWalkPositions& walk) {
  constexpr size_t kBlock = 16;
  for (size_t start = 0; start < walk.count; start += kBlock) {
    const size_t size = std::min(kBlock, walk.count - start);
    float squared[kBlock];
    bool close = false;
    for (size_t k = 0; k < size; ++k) {
      const size_t i = start + k;
      const Float3 away = here - Float3{walk.x[i], walk.y[i], walk.z[i]};
      squared[k] = Dot(away, away);
      close |= !(squared[k] >= 1.0f);
    }
    if (!close) continue;
    for (size_t k = 0; k < size; ++k) {
      const size_t i = start + k;
      if (!(squared[k] >= 1.0f) && i != walk.current && walk.present[i])
        PushAwayFrom(here, {walk.x[i], walk.y[i], walk.z[i]});
    }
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
