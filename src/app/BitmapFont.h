// Single lines of text from a BMFont text description and one page texture,
// drawn through the sprite batch.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Gpu.h"
#include "platform/Math.h"

struct Glyph {
  int32_t x = 0, y = 0, width = 0, height = 0, xoffset = 0, yoffset = 0, xadvance = 0;
};

class BitmapFont {
 public:
  // A file that cannot be opened gives a font with no glyphs and no texture.
  explicit BitmapFont(const std::string& path);
  ~BitmapFont();
  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  void DrawString(const std::string& text, float x, float y, Float4 color) const;
  // The same, every offset and glyph scaled (for small print such as the
  // menu's notes).
  void DrawString(const std::string& text, float x, float y, Float4 color, float scale) const;
  // How far the pen moves over the text, unscaled.
  float Advance(const std::string& text) const;
  // The pen advance of the line (x) and the lowest glyph edge below its top (y).
  Float2 MeasureString(const std::string& text) const;

  // The page image the font at that path loads (none when it names none, or
  // one outside its folder), for decoding it ahead.
  static std::vector<std::string> PageFiles(const std::string& path);

  GpuShaderResourceView* pageTexture = nullptr;  // owned
  std::unordered_map<uint8_t, Glyph*> glyphs;    // owned records

 private:
  void Read(const std::string& path);
  // The page file a page line names; empty when it names none or one outside
  // the font's folder (said on stderr unless *said already).
  static std::string PageName(const std::string& path, std::string_view line, bool* said);
  void ReadCharLine(std::string_view line);
};
