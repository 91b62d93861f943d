// The "Wasteland" terrain folder: heightmap, base and detail textures, splat
// layers and the cube-map sky.
#pragma once

#include <string>

// Writes the folder's files into `dir` (ending in a slash); W is the heightmap side.
bool WriteTerrain(const std::string& dir, int heightmapSize);
