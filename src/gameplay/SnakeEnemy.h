// A wandering head trailed by three to six segments, eaten from the tail forward.
#pragma once

#include <vector>

#include "gameplay/Enemy.h"

class Player;

class SnakeEnemy : public Enemy {
 public:
  SnakeEnemy(Float3 position, Float3 rotation, Float3 scale, Mesh* headMesh, Material* headMaterial,
             Mesh* bodyMesh, Material* bodyMaterial, Mesh* tailMesh, Material* tailMaterial,
             float speed);
  ~SnakeEnemy() override;

  void Update(float dt) override;
  void Draw() override;

  // Drawn width and height of the segment at this index behind the head,
  // against the head's; the segments' own state keeps the snake's scale.
  static float SegmentTaper(size_t index);

  Mesh* bodyMesh;
  Material* bodyMaterial;
  Mesh* tailMesh;
  Material* tailMaterial;
  std::vector<Entity*> segments;  // owned; index 0 right behind the head

 private:
  void UpdateSegments(Player* robot, float dt);
};
