// Reads back what the sprite batch submitted to the recording device: it
// writes four corners per sprite (position xyz, colour rgba, uv) into its
// dynamic vertex buffer at End and draws each run of one texture with
// DrawIndexed, six indices per sprite.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/RecordingGpu.h"

struct RecordedSprite {
  const void* texture;
  float left, top, right, bottom;
  Float4 color;
  float u0, v0, u1, v1;
};

inline std::vector<RecordedSprite> RecordedSprites(const RecordingGpu& gpu) {
  std::vector<RecordedSprite> sprites;
  // The last vertex upload: a box update from the buffer's start.
  size_t map = gpu.calls.size();
  for (size_t i = 0; i < gpu.calls.size(); ++i)
    if (gpu.calls[i].name == "UpdateSubresource" && gpu.calls[i].values.at(0) == 1) map = i;
  if (map == gpu.calls.size()) return sprites;
  const std::vector<uint8_t>& bytes = gpu.calls[map].bytes;
  const auto* vertices = reinterpret_cast<const float*>(bytes.data());
  const void* texture = nullptr;
  for (size_t i = map + 1; i < gpu.calls.size(); ++i) {
    const GpuCall& call = gpu.calls[i];
    if (call.name == "PSSetShaderResources") texture = call.objects[0];
    if (call.name != "DrawIndexed") continue;
    const auto first = size_t(call.values[1] / 6), count = size_t(call.values[0] / 6);
    for (size_t s = first; s < first + count && (s + 1) * 4 * 9 * sizeof(float) <= bytes.size();
         ++s) {
      const float* topLeft = vertices + s * 4 * 9;
      const float* bottomRight = topLeft + 2 * 9;
      sprites.push_back({texture,
                         topLeft[0],
                         topLeft[1],
                         bottomRight[0],
                         bottomRight[1],
                         {topLeft[3], topLeft[4], topLeft[5], topLeft[6]},
                         topLeft[7],
                         topLeft[8],
                         bottomRight[7],
                         bottomRight[8]});
    }
  }
  return sprites;
}

// A font whose glyph for each byte starts at x = the byte (width 1 in a
// 512-pixel page) draws text that can be read back: the byte is u0 × 512.
inline char GlyphByte(const RecordedSprite& sprite) {
  return static_cast<char>(std::lround(sprite.u0 * 512));
}

// One text as that font drew it: consecutive sprites on one baseline in one
// colour, each at most one advance (10) after the one before.
struct RecordedLine {
  std::string text;
  float x, y;
  Float4 color;
  float lastX;
};

inline std::vector<RecordedLine> RecordedLines(const std::vector<RecordedSprite>& sprites) {
  std::vector<RecordedLine> lines;
  for (const RecordedSprite& s : sprites) {
    const bool sameLine = !lines.empty() && lines.back().y == s.top &&
                          s.left - lines.back().lastX <= 10 && lines.back().color.x == s.color.x &&
                          lines.back().color.y == s.color.y && lines.back().color.z == s.color.z;
    if (!sameLine) lines.push_back({"", s.left, s.top, s.color, s.left});
    lines.back().text += GlyphByte(s);
    lines.back().lastX = s.left;
  }
  return lines;
}
