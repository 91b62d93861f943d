// The menu background: drawn unscaled from the top-left corner over the
// running world, so it is mostly see-through. The menu text sits on a dark
// panel at x 50-400, y 50-250; the title fills the space to its right and
// below, inside the first 1280 x 720 pixels the window shows at start.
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
  const int w = 1920, h = 1080;
  Image img(w, h, {0, 0, 0, 0});
  // Vignette: darker toward the corners, clear in the middle.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float dx = (x - 640.0f) / 900, dy = (y - 360.0f) / 600;
      float a = SmoothStep(0.5f, 1.3f, std::sqrt(dx * dx + dy * dy)) * 0.65f;
      img.At(x, y) = {0.03f, 0.02f, 0.02f, a};
    }
  // Menu panel behind the text.
  img.FillRect(30, 30, 430, 290, Color{0.04f, 0.04f, 0.05f, 0.72f}, 12);
  img.FillRect(30, 30, 430, 34, Color{0.95f, 0.6f, 0.15f, 0.9f}, 1);
  img.FillRect(30, 286, 430, 290, Color{0.95f, 0.6f, 0.15f, 0.9f}, 1);
  // Title band across the lower middle.
  img.FillRect(0, 440, w, 660, Color{0.03f, 0.02f, 0.02f, 0.55f}, 40);
  float size = 190, width = TextWidth(fontPath, "Cogmire", size);
  float x = 760 - width * 0.5f + 90, baseline = 610;
  Cog(img, x - 110, 540, 62, Color{0.95f, 0.6f, 0.15f, 1});
  // Soft shadow, then a dark outline so the name reads over any ground.
  for (float o = 0; o <= 3; o += 1)
    if (!DrawText(img, fontPath, "Cogmire", x + 8 + o, baseline + 8, size, Color{0, 0, 0, 0.5f})) return false;
  for (int k = 0; k < 12; ++k) {
    float a = k * 2 * kPi / 12;
    DrawText(img, fontPath, "Cogmire", x + 1.5f + std::cos(a) * 4, baseline + std::sin(a) * 4, size,
             Color{0.08f, 0.04f, 0.02f, 0.9f});
  }
  for (float o = 0; o <= 3; o += 1) DrawText(img, fontPath, "Cogmire", x + o, baseline, size, Color{1.0f, 0.72f, 0.2f, 1});
  DrawText(img, fontPath, "eat, grow, keep your fuel up", x + 40, baseline + 70, 34, Color{0.96f, 0.9f, 0.8f, 0.9f});
  return img.WritePng(path);
}
