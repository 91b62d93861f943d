// The bitmap font (BMFont text description and page image) rasterised from
// a TrueType file, and text drawing onto a canvas for the menu background.
#pragma once

#include <string>

#include "Image.h"

// Writes Fonts/consolas.fnt and Fonts/consolas_0.png into `dir` (ending in a slash).
bool WriteBitmapFont(const std::string& dir, const std::string& fontPath, int pixelHeight);

// Draws text with its baseline-left at (x, y) in pixels; false when the font cannot be read.
bool DrawText(Image& img, const std::string& fontPath, const std::string& text, float x, float y,
              float pixelHeight, Color colour);
// Width in pixels of the text at the given size.
float TextWidth(const std::string& fontPath, const std::string& text, float pixelHeight);
