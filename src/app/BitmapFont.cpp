// Reads the text form of a BMFont description (page and char lines only) and
// draws one line of text as one sprite per glyph.
#include "app/BitmapFont.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "assets/TextureLoader.h"
#include "gameplay/ResourceManager.h"
#include "platform/Files.h"
#include "platform/SpriteBatch.h"

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value the C library's string-to-integer conversion gives (leading white
// space and a sign allowed, digits up to the first other character), kept
// inside the 32-bit range of the glyph fields. Walks the text in place: a
// hostile token may be megabytes long.
int32_t ParseInteger(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && IsCSpace(text[at])) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    magnitude = std::min<int64_t>(magnitude * 10 + (text[at] - '0'), int64_t(INT32_MAX) + 1);
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The text between the first and the last double quote; empty without a pair.
std::string_view QuotedName(std::string_view line) {
  const size_t first = line.find('"');
  const size_t last = line.rfind('"');
  if (first == std::string_view::npos || last == first) return {};
  return line.substr(first + 1, last - first - 1);
}

// The field of text from *start up to the next of the separators (or the
// end); *start moves past that separator.
std::string_view NextField(std::string_view text, std::string_view separators, size_t* start) {
  size_t end = text.find_first_of(separators, *start);
  if (end == std::string_view::npos) end = text.size();
  const std::string_view field = text.substr(*start, end - *start);
  *start = end + 1;
  return field;
}

// Whether a page name stays inside the font's folder: not absolute, and no
// ".." that climbs above where it starts. Both separators count, since
// content paths are written with backslashes.
// Calls line(text) for every line of the file, without its line ending.
template <typename LineFunction>
void ForEachLine(const std::vector<uint8_t>& bytes, LineFunction line) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const bool lastLine = end == std::string_view::npos;
    if (lastLine) end = text.size();
    std::string_view one = text.substr(at, end - at);
    at = end + 1;
    // Text mode on Windows drops the CR of a CRLF ending; do the same here.
    if (!lastLine && !one.empty() && one.back() == '\r') one.remove_suffix(1);
    line(one);
  }
}

bool StaysInFolder(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  int depth = 0;
  size_t start = 0;
  while (start <= name.size()) {
    const std::string_view part = NextField(name, "/\\", &start);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return true;
}

// The far edge of a glyph's source rectangle, held inside the 32-bit range
// (a font file may give any origin and size).
int32_t FarEdge(int32_t origin, int32_t size) {
  const int64_t edge = int64_t(origin) + size;
  if (edge > INT32_MAX) return INT32_MAX;
  if (edge < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(edge);
}

void SetGlyphField(Glyph* glyph, int32_t* id, std::string_view key, int32_t value) {
  if (key == "id")
    *id = value;
  else if (key == "x")
    glyph->x = value;
  else if (key == "y")
    glyph->y = value;
  else if (key == "width")
    glyph->width = value;
  else if (key == "height")
    glyph->height = value;
  else if (key == "xoffset")
    glyph->xoffset = value;
  else if (key == "yoffset")
    glyph->yoffset = value;
  else if (key == "xadvance")
    glyph->xadvance = value;
}

}  // namespace

BitmapFont::BitmapFont(const std::string& path) {
  // A file that cannot be read, or is too big to hold, is a font with no
  // glyphs and no page.
  try {
    Read(path);
  } catch (const std::bad_alloc&) {
    for (auto& entry : glyphs) delete entry.second;
    glyphs = {};
    SafeRelease(pageTexture);
  }
}

void BitmapFont::Read(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes)) return;
  // Each page line replaces the page of the one before, so only the last
  // one's image is loaded, and only once, however many page lines there are.
  std::optional<std::string> page;
  bool pageOutsideSaid = false;  // once per font, however many such lines
  ForEachLine(bytes, [&](std::string_view line) {
    if (line.substr(0, 4) == "page") {
      page = PageName(path, line, &pageOutsideSaid);
    } else if (line.substr(0, 5) == "char ") {
      ReadCharLine(line);
    }
  });
  // Without a name the path is the folder itself, which no loader can read.
  if (page && !page->empty()) LoadTexture(&pageTexture, nullptr, "Fonts\\" + *page);
}

std::vector<std::string> BitmapFont::PageFiles(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes)) return {};
  std::optional<std::string> page;
  bool said = true;  // the font's own load says what is wrong with its page
  ForEachLine(bytes, [&](std::string_view line) {
    if (line.substr(0, 4) == "page") page = PageName(path, line, &said);
  });
  if (!page || page->empty()) return {};
  return {"Fonts\\" + *page};
}

std::string BitmapFont::PageName(const std::string& path, std::string_view line, bool* said) {
  const std::string_view name = QuotedName(line);
  if (name.empty() || StaysInFolder(name)) return std::string(name);
  if (!*said)
    std::fprintf(stderr, "%s: page \"%.*s\" is outside the font's folder; no page loaded\n",
                 NativePath(path).c_str(), int(std::min<size_t>(name.size(), 200)), name.data());
  *said = true;
  return {};
}

void BitmapFont::ReadCharLine(std::string_view line) {
  auto glyph = std::make_unique<Glyph>();
  int32_t id = 0;
  // Tokens between single spaces; a run of spaces yields empty tokens.
  size_t start = 0;
  while (start <= line.size()) {
    const std::string_view token = NextField(line, " ", &start);
    const size_t equals = token.find('=');
    if (equals == std::string_view::npos) continue;
    SetGlyphField(glyph.get(), &id, token.substr(0, equals),
                  ParseInteger(token.substr(equals + 1)));
  }
  // Ids above 255 share a key with a smaller one; the first definition stays.
  const auto [entry, added] = glyphs.emplace(static_cast<uint8_t>(id), glyph.get());
  if (added) glyph.release();
}

BitmapFont::~BitmapFont() {
  for (auto& entry : glyphs) delete entry.second;
  glyphs.clear();
  SafeRelease(pageTexture);
}

void BitmapFont::DrawString(const std::string& text, float x, float y, Float4 color,
                            float scale) const {
  float penX = x;
  for (const char byte : text) {
    const auto found = glyphs.find(static_cast<uint8_t>(byte));
    if (found == glyphs.end()) continue;
    const Glyph& glyph = *found->second;
    const SpriteRect source{glyph.x, glyph.y, FarEdge(glyph.x, glyph.width),
                            FarEdge(glyph.y, glyph.height)};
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

// A scale of one multiplies exactly, so this draws what it always has.
void BitmapFont::DrawString(const std::string& text, float x, float y, Float4 color) const {
  DrawString(text, x, y, color, 1.0f);
}

Float2 BitmapFont::MeasureString(const std::string& text) const {
  Float2 extent{0, 0};
  for (const char byte : text) {
    const auto found = glyphs.find(static_cast<uint8_t>(byte));
    if (found == glyphs.end()) continue;
    const Glyph& glyph = *found->second;
    extent.x += static_cast<float>(glyph.xadvance);
    extent.y = std::max(extent.y, static_cast<float>(glyph.yoffset + glyph.height));
  }
  return extent;
}
