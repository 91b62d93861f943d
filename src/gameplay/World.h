// The game's world: the lists of enemies and pellets with the survival clock,
// the terrain and light made once at start-up, the new game that replaces the
// robot, the enemies and the pellets, the playing frame's update and the
// draw of the robot with the near enemies and pellets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Math.h"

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

// The folder name of the game's terrain, and its scale.
constexpr const char* kTerrainName = "Wasteland";
constexpr Float3 kTerrainScale{3, 0.45f, 3};

// The terrain (with its sky) and the one light; the first game is NewGame's.
void CreateTerrainAndLight();
// Replaces the robot, the enemies and the pellets; the clock restarts.
void PopulateNewGame();
// Deletes every enemy, then every pellet, and empties both lists.
void DeleteEnemiesAndPellets();

// The camera's view and projection into the object block: in play, and in the
// menus too, so the world is drawn behind them from where the camera is.
void CopyCameraIntoObjectConstants();

// The playing frame after the clock and the cursor: lights and camera into
// the constant blocks, emitters, robot, terrain, near enemies, pellets.
void UpdateWorld(float dt);
// The robot, then the near living enemies and the near pellets in list order.
void DrawWorldObjects();
