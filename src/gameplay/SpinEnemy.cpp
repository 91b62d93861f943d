// Spin enemy: circles its spawn point at a fixed radius, turning about y at
// twice its angular speed, with three saws spinning on top.
#include "gameplay/SpinEnemy.h"

#include <cmath>
#include <iterator>

#include "assets/ResourceManager.h"

namespace {

constexpr Float3 kSawPositions[3] = {
    {-0.7f, 0.478f, -0.33f}, {0.466f, 0.267f, -0.53f}, {0.238f, 0.034f, 0.674f}};

}  // namespace

SpinEnemy::SpinEnemy(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material,
                     float orbitRadius, float speed)
    : SpinEnemy(position, rotation, scale, mesh, material, orbitRadius, speed,
                resources->meshes["saw"], resources->materials["clawAndSawMat"]) {}

SpinEnemy::SpinEnemy(Float3 position, Float3 rotation, Float3 scale, Mesh* mesh, Material* material,
                     float orbitRadius, float speed, Mesh* sawMesh, Material* sawMaterial)
    : Enemy(position, rotation, scale, mesh, material) {
  this->speed = speed;
  health = 1;
  this->orbitRadius = orbitRadius;
  // A random start spreads enemies of one size class around their circles.
  orbitTime = RandomUnit(resources->randomEngine) * 30;
  orbitCentre = position;
  // Each list gets its room once.
  parts.reserve(std::size(kSawPositions));
  children.reserve(std::size(kSawPositions));
  for (size_t k = 0; k < std::size(kSawPositions); ++k)
    parts.push_back(saws.Make(k, kSawPositions[k], sawMesh, sawMaterial));
  for (Entity* part : parts) {
    part->parent = this;
    part->swayStiffness = 1.0f;
    children.push_back(part);
  }
}

SpinEnemy::~SpinEnemy() { InPlaceParts<3>::DestroyParts(&parts); }

void SpinEnemy::Update(float dt) {
  orbitTime = orbitTime + dt;
  const float a = speed * orbitTime;
  SetPosition(orbitCentre.x + orbitRadius * std::sin(a), position.y,
              orbitCentre.z + orbitRadius * std::cos(a));
  SetRotation(0, 2 * orbitTime * speed, 0);
  for (Entity* part : parts) part->Rotate(0, 200, 0);
  Entity::Update(dt);
  ContactPlayer();
}
