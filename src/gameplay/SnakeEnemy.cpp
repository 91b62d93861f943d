// Snake: a wandering head dragging a chain of segments. The robot eats the
// chain from its end forward, one segment per touch and whatever the sizes;
// any other segment hurts; the head is edible only once the chain is gone.
#include "gameplay/SnakeEnemy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assets/Mesh.h"
#include "gameplay/GameEvents.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"

namespace {

// The robot eats one piece: an explosion where it was, growth and fuel.
void FeedRobot(Player* robot, Float3 where) {
  const Float3 size = robot->scale;
  SpawnExplosion(where);
  robot->SetScale(size.x + 0.02f, size.y + 0.02f, size.z + 0.02f);
  robot->AddFuel(10);
}

// The segment's stored world matrix with its cross-section scaled about the
// point where it meets the ground, one mesh radius below its origin, so the
// thinner segment still rests on the ground.
Float4x4 TaperedWorld(const Entity& segment, float taper) {
  const float drop = segment.mesh ? segment.mesh->radius : 0;
  const Float4x4 shape =
      MatrixScaling({taper, taper, 1}) * MatrixTranslation({0, drop * (taper - 1), 0});
  return MatrixTranspose(shape * MatrixTranspose(segment.world));
}

}  // namespace

// The chain thins toward its end; lengths stay, so neighbours still overlap.
float SnakeEnemy::SegmentTaper(size_t index) {
  return std::max(0.5f, 1.0f - 0.1f * float(index + 1));
}

SnakeEnemy::SnakeEnemy(Float3 position, Float3 rotation, Float3 scale, Mesh* headMesh,
                       Material* headMaterial, Mesh* bodyMesh, Material* bodyMaterial,
                       Mesh* tailMesh, Material* tailMaterial, float speed)
    : Enemy(position, rotation, scale, headMesh, headMaterial),
      bodyMesh(bodyMesh),
      bodyMaterial(bodyMaterial),
      tailMesh(tailMesh),
      tailMaterial(tailMaterial) {
  this->speed = speed;
  const int count = std::rand() % 4 + 3;
  segments.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const bool tail = i == count - 1;
    auto* segment = new Entity({0, 0, 0}, {0, 0, 0}, scale, tail ? tailMesh : bodyMesh,
                               tail ? tailMaterial : bodyMaterial);
    segment->followsTerrain = true;
    segments.push_back(segment);
  }
  this->rotation = rotation;
  damping = 0.2f;
}

SnakeEnemy::~SnakeEnemy() {
  for (Entity* segment : segments) delete segment;
  segments.clear();
}

void SnakeEnemy::Update(float dt) {
  Player* robot = resources->player;
  UpdateSegments(robot, dt);
  if (segments.empty() && robot != nullptr && Collides(robot)) {
    health = std::max(health - 1, 0);
    FeedRobot(robot, WorldPosition());
  }
  const int r = std::rand() % 100 - 50;
  angularVelocity.y += static_cast<float>(r) * 0.2f * 3 * dt * speed;
  MoveLocal(0, 0, dt * 50 * speed);
  Entity::Update(dt);
}

// Tail first, so every link follows the pose its predecessor ended the last
// frame with. Only the entry being visited can be removed, so the walk down
// the indices neither skips nor revisits one: after the end is eaten, the
// next visited is the new end.
void SnakeEnemy::UpdateSegments(Player* robot, float dt) {
  for (int k = static_cast<int>(segments.size()) - 1; k >= 0; --k) {
    Entity* segment = segments[k];
    const Entity* leader = k == 0 ? static_cast<const Entity*>(this) : segments[k - 1];
    segment->SetPosition(leader->WorldPosition() - leader->nose);
    if (segment->AngleTo(leader) > 27) segment->RotateToward(leader, 30);
    segment->RotateToward(leader, std::fabs(2 * localMove.z));
    segment->Update(dt);
    if (robot == nullptr || !segment->Collides(robot)) continue;

    if (k == static_cast<int>(segments.size()) - 1) {
      FeedRobot(robot, segment->WorldPosition());
      if (GameEvents* events = Events()) events->SegmentEaten(segment->WorldPosition());
      delete segment;
      segments.erase(segments.begin() + k);
    } else if (robot->hurtTimer <= 0) {
      SpawnExplosion(segment->WorldPosition());
      robot->hurtTimer = 3;
      robot->AddFuel(-10);
      if (GameEvents* events = Events()) events->Hurt(segment->WorldPosition());
    }
  }
}

void SnakeEnemy::Draw() {
  if (Stepped())
    for (size_t k = 0; k < segments.size(); ++k)
      segments[k]->DrawAlone(TaperedWorld(*segments[k], SegmentTaper(k)));
  Enemy::Draw();
}
