// The game's world: the lists of enemies and pellets with the survival clock,
// the terrain and light made once at start-up, the new game that replaces the
// robot, the enemies and the pellets, the playing frame's update and the
// draw of the robot with the near enemies and pellets.
#pragma once

#include <vector>

class Enemy;
class Entity;
class Fuel;

// Process-wide lists of the game; the game object owns their contents.
extern std::vector<Enemy*> enemies;
extern std::vector<Fuel*> fuelPellets;
extern float secondsSurvived;

// An object counts as near, for update and draw alike, while its distance to
// the camera is below this many collision radii.
constexpr float kEnemyNearRadii = 100.0f;
constexpr float kPelletNearRadii = 300.0f;

bool IsNearCamera(const Entity* entity, float radii);

// The terrain (with its sky) and the one light; the first game is NewGame's.
void CreateTerrainAndLight();
// Replaces the robot, the enemies and the pellets; the clock restarts.
void PopulateNewGame();
// Deletes every enemy, then every pellet, and empties both lists.
void DeleteEnemiesAndPellets();

// The playing frame after the clock and the cursor: lights and camera into
// the constant blocks, emitters, robot, terrain, near enemies, pellets.
void UpdateWorld(float dt);
// The robot, then the near living enemies and the near pellets in list order.
void DrawWorldObjects();
