// The draw of the world's objects: the robot, then the near living enemies
// and the near pellets in list order, each with its contact shadow.
#include "gameplay/WorldDraw.h"

#include <cstddef>
#include <vector>

#include "gameplay/Enemy.h"
#include "gameplay/Fuel.h"
#include "gameplay/Player.h"
#include "gameplay/ResourceManager.h"
#include "gameplay/SnakeEnemy.h"
#include "gameplay/World.h"
#include "scene/ContactShadows.h"
#include "scene/DrawCulling.h"

namespace {

// A snake casts one blob per segment as well as its head's, once its
// segments have their place, each as wide as the segment is drawn. With the
// marks on, each blob says what a touch would do: a snake is eaten from its
// end, its head only once no segment is left, and its other segments hurt.
void AddShadows(ContactShadows& shadows, const Enemy& enemy) {
  const Player* robot = resources->player;
  const bool marked = shadows.marks && robot;
  const auto mark = [marked](bool edible) {
    if (!marked) return GroundMark::None;
    return edible ? GroundMark::Edible : GroundMark::Dangerous;
  };
  const auto* snake = dynamic_cast<const SnakeEnemy*>(&enemy);
  if (!snake) {
    shadows.Add(enemy, 1, mark(marked && RobotEats(robot->radius, enemy.radius)));
    return;
  }
  shadows.Add(enemy, 1, snake->segments.empty() ? mark(true) : GroundMark::None);
  if (snake->Stepped())
    for (size_t k = 0; k < snake->segments.size(); ++k)
      shadows.Add(*snake->segments[k], SnakeEnemy::SegmentTaper(k),
                  mark(k + 1 == snake->segments.size()));
}

// Most near enemies lie outside the view: those whose reach says so are left
// out without reading their parts, and the others' draws end before any
// call. A draw never changes the list.
void DrawNearEnemies(ContactShadows* shadows) {
  DrawCulling& culling = resources->drawCulling;
  for (Enemy* enemy : enemies) {
    if (enemy->health <= 0 || !IsNearCamera(enemy, kEnemyNearRadii)) continue;
    if (!culling.Outside(enemy->WorldPosition(), enemy->DrawReach()) || !culling.SkipsWhole(*enemy))
      enemy->Draw();
    if (shadows) AddShadows(*shadows, *enemy);
  }
}

}  // namespace

void DrawWorldObjects() {
  ContactShadows* shadows = resources->contactShadows;
  DrawCulling& culling = resources->drawCulling;
  culling.Begin(resources->objectConstants, resources->vertexShader);
  resources->player->Draw();
  if (shadows) shadows->Add(*resources->player);
  DrawNearEnemies(shadows);
  for (Fuel* pellet : fuelPellets) {
    if (!IsNearCamera(pellet, kPelletNearRadii)) continue;
    pellet->Draw();
    if (shadows) shadows->Add(*pellet);
  }
  culling.End();
}
