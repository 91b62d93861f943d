// File access for content paths. The game writes paths with backslashes, as
// its asset tables do; they are turned into the host's separators here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "Models\cube.ply" -> "Models/cube.ply".
std::string NativePath(const std::string& path);

// Reads the whole file; false (and an empty buffer) when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out);
