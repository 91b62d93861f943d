// Material textures, the smoke sprite and the menu background.
#pragma once

#include <string>

// Writes every file under Textures/ into `dir` (which ends in a slash).
bool WriteMaterialTextures(const std::string& dir);
// Menu background with the game's name set in the given TrueType font.
bool WriteMenuBackground(const std::string& path, const std::string& fontPath);
// A small white picture the menu panel and the fuel bar are tinted from.
bool WritePlainTexture(const std::string& path);
// The aids' pellet pointer and hurt edge.
bool WriteArrowTexture(const std::string& path);
bool WriteEdgeTexture(const std::string& path);
