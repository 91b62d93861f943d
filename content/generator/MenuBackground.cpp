// The menu background: drawn over the running world, so it is mostly
// see-through, and scaled to the back buffer by the menu. The menu draws its
// own panel behind the text at the top left; the name fills the space to its
// right and below. Also the plain white texture of panels and bars.
#include <algorithm>
#include <cmath>

#include "Font.h"
#include "Image.h"
#include "Textures.h"

namespace {

const float kPi = 3.14159265358979f;

void Cog(Image& img, float cx, float cy, float r, Color c) {
  const int teeth = 10;
  for (int y = int(cy - r * 1.3f); y < int(cy + r * 1.3f); ++y)
    for (int x = int(cx - r * 1.3f); x < int(cx + r * 1.3f); ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy, d = std::hypot(dx, dy), a = std::atan2(dy, dx);
      float tooth = std::cos(a * teeth) > 0.2f ? 1.22f : 1.0f;
      float edge = r * tooth - d;
      float hole = d - r * 0.42f;
      img.Blend(x, y, c, Clamp01(std::min(edge, hole) + 0.5f));
    }
}

}  // namespace

bool WriteMenuBackground(const std::string& path, const std::string& fontPath) {
  // Laid out in 1280 x 720 units and painted at 1.5 times that, so it stays
  // sharp in large windows; the menu scales it to the back buffer.
  const float k = 1.5f;
  const int w = 1920, h = 1080;
  Image img(w, h, {0, 0, 0, 0});
  // Vignette: darker toward the corners, clear in the middle.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float dx = (x / k - 640.0f) / 900, dy = (y / k - 360.0f) / 600;
      float a = SmoothStep(0.5f, 1.3f, std::sqrt(dx * dx + dy * dy)) * 0.65f;
      img.At(x, y) = {0.03f, 0.02f, 0.02f, a};
    }
  // Title band across the lower part, dark enough under the tagline that it
  // reads over the brightest sky or sand.
  img.FillRect(0, 440 * k, w, 650 * k, Color{0.03f, 0.02f, 0.02f, 0.55f}, 40 * k);
  img.FillRect(0, 640 * k, w, 716 * k, Color{0.03f, 0.02f, 0.02f, 0.8f}, 14 * k);
  float size = 190 * k, width = TextWidth(fontPath, "Cogmire", size);
  float x = (760 + 90) * k - width * 0.5f, baseline = 610 * k;
  Cog(img, x - 110 * k, 540 * k, 62 * k, Color{0.95f, 0.6f, 0.15f, 1});
  // Soft shadow, then a dark outline so the name reads over any ground.
  for (float o = 0; o <= 3; o += 1)
    if (!DrawText(img, fontPath, "Cogmire", x + (8 + o) * k, baseline + 8 * k, size,
                  Color{0, 0, 0, 0.5f}))
      return false;
  for (int i = 0; i < 12; ++i) {
    float a = i * 2 * kPi / 12;
    DrawText(img, fontPath, "Cogmire", x + (1.5f + std::cos(a) * 4) * k,
             baseline + std::sin(a) * 4 * k, size, Color{0.08f, 0.04f, 0.02f, 0.9f});
  }
  for (float o = 0; o <= 3; o += 1)
    DrawText(img, fontPath, "Cogmire", x + o * k, baseline, size, Color{1.0f, 0.72f, 0.2f, 1});
  const char* tagline = "eat, grow, keep your fuel up";
  const float taglineX = x + 40 * k, taglineBaseline = baseline + 70 * k, taglineSize = 34 * k;
  for (int i = 0; i < 8; ++i) {
    float a = i * 2 * kPi / 8;
    DrawText(img, fontPath, tagline, taglineX + std::cos(a) * 2 * k,
             taglineBaseline + std::sin(a) * 2 * k, taglineSize, Color{0.05f, 0.03f, 0.02f, 0.9f});
  }
  DrawText(img, fontPath, tagline, taglineX, taglineBaseline, taglineSize,
           Color{0.98f, 0.93f, 0.84f, 1});
  return img.WritePng(path);
}

bool WritePlainTexture(const std::string& path) { return Image(4, 4, {1, 1, 1, 1}).WritePng(path); }

// The pellet pointer: a white arrow head pointing along +x with a dark rim,
// tinted when drawn.
bool WriteArrowTexture(const std::string& path) {
  const int size = 64;
  Image img(size, size, {0, 0, 0, 0});
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Distance inside the triangle (8, 8), (56, 32), (8, 56), in pixels.
      const float px = x + 0.5f, py = y + 0.5f;
      const float back = px - 8;
      const float slope = 24.0f / 48.0f;
      const float upper = (py - 8) - slope * (px - 8);
      const float lower = (56 - py) - slope * (px - 8);
      const float norm = std::sqrt(1 + slope * slope);
      const float inside = std::min({back, upper / norm, lower / norm});
      if (inside <= -1) continue;
      const float cover = Clamp01(inside + 1);
      const Color colour = inside < 3 ? Color{0.1f, 0.08f, 0.02f, 1} : Color{1, 1, 1, 1};
      img.Blend(x, y, colour, cover);
    }
  }
  return img.WritePng(path);
}

// The hurt edge: clear in the middle, red toward the borders, stretched over
// the back buffer.
bool WriteEdgeTexture(const std::string& path) {
  const int size = 128;
  Image img(size, size, {0, 0, 0, 0});
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = (x + 0.5f) / size * 2 - 1, v = (y + 0.5f) / size * 2 - 1;
      const float edge =
          std::max(std::fabs(u), std::fabs(v)) * 0.6f + std::sqrt(u * u + v * v) * 0.4f;
      const float a = SmoothStep(0.55f, 1.0f, edge) * 0.85f;
      img.At(x, y) = {0.9f, 0.05f, 0.02f, a};
    }
  }
  return img.WritePng(path);
}
