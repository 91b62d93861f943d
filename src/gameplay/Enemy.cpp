// The contact rule every enemy kind shares: the robot destroys an enemy that
// is not larger than itself and is hurt, pushed and made to blink by a larger
// one. The explosion here is the snake's too.
#include "gameplay/Enemy.h"

#include <algorithm>

#include "gameplay/GameEvents.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "scene/ParticleEmitter.h"

GameEvents* Events() { return resources ? resources->events : nullptr; }

void SpawnExplosion(Float3 position) {
  if (GameEvents* events = Events()) events->Explosion(position);
  auto* explosion =
      new ParticleEmitter(resources->meshes["plane"], resources->materials["smokeMat"], position,
                          EmitterPreset::Explosion);
  explosion->emitting = true;
  resources->emitters.push_back(explosion);
}

Enemy::Enemy(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material)
    : GameEntity(position, rotation, scale, mesh, material) {
  followsTerrain = true;
}

Enemy::~Enemy() = default;

void Enemy::Draw() {
  if (Stepped()) {
    Entity::Draw();
  } else {
    DrawAlone();
  }
}

float Enemy::DrawReach() const { return 0; }

void Enemy::ContactPlayer() {
  Player* robot = resources->player;
  if (robot == nullptr || !robot->Collides(this)) return;

  if (RobotEats(robot->radius, radius)) {
    health = std::max(health - 1, 0);
    const Float3 size = robot->scale;
    SpawnExplosion(WorldPosition());
    robot->SetScale(size.x + 0.2f, size.y + 0.2f, size.z + 0.2f);
    robot->AddFuel(10);
    if (GameEvents* events = Events()) events->EnemyEaten(WorldPosition(), scale.x);
  } else if (robot->hurtTimer <= 0) {
    SpawnExplosion(WorldPosition());
    robot->hurtTimer = 3;
    robot->AddFuel(-10);
    if (GameEvents* events = Events()) events->Hurt(WorldPosition());
    // The push is taken in the robot's own frame, so its heading turns it.
    const Float3 u = Normalize(WorldPosition() - robot->WorldPosition());
    robot->MoveLocal(100 * u.x, 0, 100 * u.z);
  }
}
