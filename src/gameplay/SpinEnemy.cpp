// Spin enemy: circles its spawn point at a fixed radius, turning about y at
// twice its angular speed, with three saws spinning on top.
#include "gameplay/SpinEnemy.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"

namespace {

constexpr Float3 kSawPositions[3] = {
    {-0.7f, 0.478f, -0.33f}, {0.466f, 0.267f, -0.53f}, {0.238f, 0.034f, 0.674f}};

float MaxAbs(Float3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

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
    parts.push_back(new Entity(kSawPositions[k], {0, 0, 0}, {1, 1, 1}, sawMesh, sawMaterial));
  for (Entity* part : parts) {
    part->parent = this;
    part->swayStiffness = 1.0f;
    children.push_back(part);
  }
  reachPerScale = ReachPerScale();
}

float SpinEnemy::ReachPerScale() const {
  // Every draw is then one the view test may skip.
  auto drawable = [this](const Entity& e) {
    return e.mesh && e.material && e.mesh->bounds.valid &&
           e.material->vertexShader == material->vertexShader;
  };
  if (!drawable(*this)) return 0;
  // A saw's vertex v lands at (v S_saw R_saw + p) S R + T: no farther from T
  // than the largest scale times (|p| + the saw's largest scale times |v|).
  float reach = mesh->bounds.FarthestCorner();
  for (const Entity* saw : parts) {
    if (!drawable(*saw) || saw->parent != this || !saw->children.empty() ||
        saw->swayStiffness < 1 || saw->facesCamera)
      return 0;
    reach = std::max(
        reach, Length(saw->position) + MaxAbs(saw->scale) * saw->mesh->bounds.FarthestCorner());
  }
  // NOTE: the rotations are orthonormal only to rounding; the margin covers it.
  return 1.001f * reach;
}

float SpinEnemy::DrawReach() const {
  if (parent || swayStiffness < 1 || facesCamera) return 0;
  return reachPerScale * MaxAbs(scale);
}

void SpinEnemy::Update(float dt) {
  orbitTime = orbitTime + dt;
  const float a = speed * orbitTime;
  const float sine = std::sin(a), cosine = std::cos(a);
  SetPosition(orbitCentre.x + orbitRadius * sine, position.y, orbitCentre.z + orbitRadius * cosine);
  SetRotation(0, 2 * orbitTime * speed, 0);
  // Doubling is exact, so a is half the yaw: its sine and cosine serve both.
  KeepYawRotation(a, sine, cosine);
  for (Entity* part : parts) part->Rotate(0, 200, 0);
  Entity::Update(dt);
  ContactPlayer();
}
