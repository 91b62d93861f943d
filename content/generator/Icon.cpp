// The icon is laid out on a 64-unit grid and rasterised per size with
// one-pixel anti-aliased edges from signed distances.
#include "Icon.h"

#include <algorithm>
#include <cmath>

#include "Image.h"

namespace {

const Color kTile = Rgb(34, 30, 36);
const Color kTileLight = Rgb(62, 52, 58);
const Color kCog = {0.95f, 0.6f, 0.15f, 1};
const Color kCogShade = {0.62f, 0.34f, 0.08f, 1};
const Color kFuel = Rgb(120, 235, 90);

// Distance inside a square of half-side h with corner radius r around (c, c);
// negative outside.
float RoundedSquareInside(float x, float y, float c, float h, float r) {
  const float qx = std::abs(x - c) - (h - r), qy = std::abs(y - c) - (h - r);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  const float inside = std::min(std::max(qx, qy), 0.0f);
  return r - outside - inside;
}

// Distance inside a ten-toothed cog ring of outer radius r around (c, c).
float CogInside(float x, float y, float c, float r) {
  const float dx = x - c, dy = y - c, d = std::hypot(dx, dy), a = std::atan2(dy, dx);
  const float tooth = std::cos(a * 10) > 0.2f ? 1.22f : 1.0f;
  return std::min(r * tooth - d, d - r * 0.42f);
}

Image DrawIcon(int size) {
  Image img(size, size, {0, 0, 0, 0});
  const float unit = size / 64.0f, c = size / 2.0f;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      img.Blend(x, y, Mix(kTileLight, kTile, py / size),
                RoundedSquareInside(px, py, c, 30 * unit, 11 * unit) + 0.5f);
      // A darker copy below the cog gives it some depth.
      img.Blend(x, y, kCogShade, CogInside(px, py - 1.5f * unit, c, 17 * unit) + 0.5f);
      img.Blend(x, y, kCog, CogInside(px, py, c, 17 * unit) + 0.5f);
    }
  }
  img.FillCircle(c, c, 3.5f * unit, kFuel, std::max(1.0f, unit * 0.5f));
  return img;
}

}  // namespace

bool WriteIcons(const std::string& dir) {
  bool ok = true;
  for (int size : kIconSizes)
    ok = DrawIcon(size).WritePng(dir + "cogmire-" + std::to_string(size) + ".png") && ok;
  return ok;
}
