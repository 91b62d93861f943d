// World population: the terrain and light made once at start-up, and the new
// game that replaces the robot, the enemies and the pellets.
#pragma once

#include "platform/Math.h"

// The folder name of the game's terrain, and its scale.
constexpr const char* kTerrainName = "Wasteland";
constexpr Float3 kTerrainScale{3, 0.45f, 3};

// The terrain (with its sky) and the one light; the first game is NewGame's.
void CreateTerrainAndLight();
// Replaces the robot, the enemies and the pellets; the clock restarts.
void PopulateNewGame();
// Deletes every enemy, then every pellet, and empties both lists.
void DeleteEnemiesAndPellets();
