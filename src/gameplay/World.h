// The game's lists of enemies and pellets with the survival clock, and the
// near rule the update and draw walks share. Population, update and draw are
// WorldPopulation.h, WorldUpdate.h and WorldDraw.h.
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
