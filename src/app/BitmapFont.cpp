// Reads the text form of a BMFont description (page and char lines only) and
// draws one line of text as one sprite per glyph.
#include "app/BitmapFont.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "assets/ResourceManager.h"
#include "assets/TextureLoader.h"
#include "platform/Files.h"
#include "platform/SpriteBatch.h"

namespace {

// The value the C library's string-to-integer conversion gives, kept inside
// the 32-bit range of the glyph fields.
int32_t ParseInteger(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Tokens between single spaces; a run of spaces yields empty tokens.
std::vector<std::string> SplitAtSpaces(const std::string& line) {
  std::vector<std::string> tokens;
  size_t start = 0;
  for (;;) {
    const size_t space = line.find(' ', start);
    tokens.push_back(line.substr(start, space - start));
    if (space == std::string::npos) return tokens;
    start = space + 1;
  }
}

// The text between the first and the last double quote; empty without a pair.
std::string QuotedName(const std::string& line) {
  const size_t first = line.find('"');
  const size_t last = line.rfind('"');
  if (first == std::string::npos || last == first) return {};
  return line.substr(first + 1, last - first - 1);
}

// The far edge of a glyph's source rectangle, held inside the 32-bit range
// (a font file may give any origin and size).
int32_t FarEdge(int32_t origin, int32_t size) {
  const int64_t edge = int64_t(origin) + size;
  if (edge > INT32_MAX) return INT32_MAX;
  if (edge < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(edge);
}

void SetGlyphField(Glyph* glyph, int32_t* id, const std::string& key, int32_t value) {
  if (key == "id") *id = value;
  else if (key == "x") glyph->x = value;
  else if (key == "y") glyph->y = value;
  else if (key == "width") glyph->width = value;
  else if (key == "height") glyph->height = value;
  else if (key == "xoffset") glyph->xoffset = value;
  else if (key == "yoffset") glyph->yoffset = value;
  else if (key == "xadvance") glyph->xadvance = value;
}

}  // namespace

BitmapFont::BitmapFont(const std::string& path) {
  std::ifstream file(NativePath(path));
  std::string line;
  while (std::getline(file, line)) {
    // Text mode on Windows drops the CR of a CRLF ending; do the same here.
    if (!file.eof() && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 4, "page") == 0) {
      ReadPageLine(line);
    } else if (line.compare(0, 5, "char ") == 0) {
      ReadCharLine(line);
    }
  }
}

void BitmapFont::ReadPageLine(const std::string& line) {
  SafeRelease(pageTexture);
  // Without a name the path is the folder itself, which no loader can read.
  const std::string name = QuotedName(line);
  if (!name.empty()) LoadTexture(&pageTexture, nullptr, "Fonts\\" + name);
}

void BitmapFont::ReadCharLine(const std::string& line) {
  auto* glyph = new Glyph();
  int32_t id = 0;
  for (const std::string& token : SplitAtSpaces(line)) {
    const size_t equals = token.find('=');
    if (equals == std::string::npos) continue;
    SetGlyphField(glyph, &id, token.substr(0, equals), ParseInteger(token.substr(equals + 1)));
  }
  // Ids above 255 share a key with a smaller one; the first definition stays.
  if (!glyphs.emplace(static_cast<uint8_t>(id), glyph).second) delete glyph;
}

BitmapFont::~BitmapFont() {
  for (auto& entry : glyphs) delete entry.second;
  glyphs.clear();
  SafeRelease(pageTexture);
}

void BitmapFont::DrawString(const std::string& text, float x, float y, Float4 color, float scale) const {
  float penX = x;
  for (const char byte : text) {
    const auto found = glyphs.find(static_cast<uint8_t>(byte));
    if (found == glyphs.end()) continue;
    const Glyph& glyph = *found->second;
    const SpriteRect source{glyph.x, glyph.y, FarEdge(glyph.x, glyph.width), FarEdge(glyph.y, glyph.height)};
    const Float2 position{penX + scale * static_cast<float>(glyph.xoffset),
                          y + scale * static_cast<float>(glyph.yoffset)};
    resources->spriteBatch->Draw(pageTexture, position, &source, color, 0, {0, 0}, scale, 0);
    penX += scale * static_cast<float>(glyph.xadvance);
  }
}

float BitmapFont::Advance(const std::string& text) const {
  float advance = 0;
  for (const char byte : text) {
    const auto found = glyphs.find(static_cast<uint8_t>(byte));
    if (found != glyphs.end()) advance += static_cast<float>(found->second->xadvance);
  }
  return advance;
}

void BitmapFont::DrawString(const std::string& text, float x, float y, Float4 color) const {
  float penX = x;
  for (const char byte : text) {
    const auto found = glyphs.find(static_cast<uint8_t>(byte));
    if (found == glyphs.end()) continue;
    const Glyph& glyph = *found->second;
    const SpriteRect source{glyph.x, glyph.y, FarEdge(glyph.x, glyph.width), FarEdge(glyph.y, glyph.height)};
    const Float2 position{penX + static_cast<float>(glyph.xoffset), y + static_cast<float>(glyph.yoffset)};
    resources->spriteBatch->Draw(pageTexture, position, &source, color, 0, {0, 0}, 1, 0);
    penX += static_cast<float>(glyph.xadvance);
  }
}
