// Terrain generation. Heights are shaped in raw heightmap units (0-255;
// the game scales them by 0.45 and spaces grid points 3 units apart), kept
// gentle enough to drive over and flat around the robot's start.
#include "Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Image.h"

#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

namespace {

const float kPi = 3.14159265358979f;

struct Field {
  int n;
  std::vector<float> h;
  float At(int x, int y) const {
    return h[size_t(std::clamp(y, 0, n - 1)) * n + std::clamp(x, 0, n - 1)];
  }
  // Bilinear read in grid units.
  float Sample(float x, float y) const {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float tx = x - x0, ty = y - y0;
    float a = At(x0, y0), b = At(x0 + 1, y0), c = At(x0, y0 + 1), d = At(x0 + 1, y0 + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
  }
  float Slope(float x, float y) const {
    float dx = Sample(x + 1, y) - Sample(x - 1, y), dy = Sample(x, y + 1) - Sample(x, y - 1);
    return std::sqrt(dx * dx + dy * dy) * 0.5f;  // raw units per grid step
  }
};

struct Crater {
  float x, y, radius, depth;
};

// Dry lake beds: broad low basins, flattened and cracked.
float Playa(float gx, float gy) {
  return SmoothStep(0.40f, 0.31f, Fbm(gx / 80.0f, gy / 80.0f, 13, 3));
}

Field Heights(int n) {
  Field f{n, std::vector<float>(size_t(n) * n)};
  const float k = 256.0f / n;  // shapes are designed for a 256 grid
  Rng rng(2024);
  std::vector<Crater> craters;
  for (int i = 0; i < 5; ++i) {
    float a = (i + rng.Uniform(-0.25f, 0.25f)) * 2 * kPi / 5, d = rng.Uniform(0.2f, 0.36f) * n;
    craters.push_back({n * 0.5f + std::cos(a) * d, n * 0.5f + std::sin(a) * d,
                       rng.Uniform(10, 17) / k, rng.Uniform(16, 26)});
  }
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float gx = x * k, gy = y * k;
      // Broad rolling ground.
      float h = 75 + 60 * (Fbm(gx / 90.0f, gy / 90.0f, 7, 4) - 0.5f);
      // Dunes: warped parallel crests, asymmetric like wind-blown sand.
      float warp = 22 * (Fbm(gx / 45.0f, gy / 45.0f, 8, 3) - 0.5f);
      float phase = (gx * 0.8f + gy * 0.6f + warp) / 30.0f;
      float dune = std::pow(
          0.5f + 0.5f * std::sin(phase * 2 * kPi + 0.6f * std::sin(phase * 2 * kPi)), 1.5f);
      h += 22 * dune * SmoothStep(0.35f, 0.6f, Fbm(gx / 70.0f, gy / 70.0f, 9, 2));
      // Rocky ridges: ridged noise in patches.
      float ridged = 1 - std::fabs(2 * Fbm(gx / 60.0f, gy / 60.0f, 10, 4) - 1);
      h += 38 * std::pow(ridged, 3.0f) *
           SmoothStep(0.4f, 0.7f, Fbm(gx / 120.0f, gy / 120.0f, 11, 2));
      float playa = Playa(gx, gy);
      h = h + (58 - h) * playa * 0.85f;
      // Mountains toward the rim of the map.
      float ex = std::fabs(x / float(n - 1) * 2 - 1), ey = std::fabs(y / float(n - 1) * 2 - 1);
      float edge = SmoothStep(0.86f, 1.0f, std::max(ex, ey));
      h += edge * (60 + 40 * Fbm(gx / 30.0f, gy / 30.0f, 12, 3));
      // Craters: a bowl with a raised rim.
      for (const Crater& c : craters) {
        float d = std::hypot(x - c.x, y - c.y) / c.radius;
        if (d < 1.8f) {
          float bowl = d < 1 ? -(1 - d * d) : 0;
          float rim = std::exp(-std::pow((d - 1.0f) / 0.3f, 2.0f));
          h += c.depth * (bowl + 0.45f * rim);
        }
      }
      // Flat start in the middle.
      float centre = std::hypot(x - n * 0.5f, y - n * 0.5f) / n;
      float flat = SmoothStep(0.03f, 0.10f, centre);
      h = 75 + (h - 75) * flat;
      f.h[size_t(y) * n + x] = h;
    }
  // Two light blurs take the edge off grid-scale steps.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<float> out(f.h.size());
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        out[size_t(y) * n + x] =
            (4 * f.At(x, y) + f.At(x - 1, y) + f.At(x + 1, y) + f.At(x, y - 1) + f.At(x, y + 1)) /
            8;
    f.h = out;
  }
  for (float& v : f.h) v = std::clamp(v, 0.0f, 255.0f);
  return f;
}

// Tileable textures for the splat layers and the detail map.
Image LayerTexture(int kind, int s) {
  Image img(s, s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float n = Fbm(x / 16.0f, y / 16.0f, 300 + kind, 4, s / 16);
      Color c;
      if (kind == 1) {  // rock: weathered sandstone strata with a few fractures
        float warp = 12 * Fbm(x / 32.0f, y / 32.0f, 305, 3, s / 32);
        float strata = 0.5f + 0.5f * std::sin((y + warp) / float(s) * 2 * kPi * 5);
        c = Scale(Mix(Rgb(150, 124, 100), Rgb(182, 156, 126), strata), 0.8f + 0.35f * n);
        // Soft-edged fractures: a one-texel hard line breaks into dots far off,
        // where only the full-size texture is sampled.
        float crack = std::fabs(ValueNoise(x / 40.0f, y / 40.0f, 333, s / 40) - 0.5f);
        c = Scale(c, 0.78f + 0.22f * SmoothStep(0.004f, 0.035f, crack));
      } else if (kind == 2) {  // cracked dry earth: plates with dark seams
        float best = 1e9f, second = 1e9f;
        int cells = 10;
        float cx = x / float(s) * cells, cy = y / float(s) * cells;
        for (int j = -1; j <= 1; ++j)
          for (int i = -1; i <= 1; ++i) {
            int ix = int(std::floor(cx)) + i, iy = int(std::floor(cy)) + j;
            int wx = ((ix % cells) + cells) % cells, wy = ((iy % cells) + cells) % cells;
            float px = ix + Hash01(wx, wy, 341), py = iy + Hash01(wx, wy, 342);
            float d = std::hypot(cx - px, cy - py);
            if (d < best)
              second = best, best = d;
            else if (d < second)
              second = d;
          }
        c = Scale(Rgb(156, 120, 86), 0.85f + 0.3f * n);
        // Plates curl up at their edges: lighter rims around dark cracks. Both
        // fade in over a few texels so that distant ground, sampled at full
        // size only, shows a soft pattern and no speckle.
        float seam = second - best;
        float rim = 1 - SmoothStep(0.08f, 0.26f, seam);
        c = Scale(c, 1 + 0.06f * rim);
        c = Mix(Rgb(100, 74, 52), c, 0.3f + 0.7f * SmoothStep(0.0f, 0.13f, seam));
      } else {  // gravel: pebbles on sand
        c = Scale(Rgb(168, 140, 104), 0.85f + 0.3f * n);
        float p = ValueNoise(x / 4.0f, y / 4.0f, 351, s / 4);
        c = Mix(c, Scale(Rgb(120, 108, 98), 0.85f + 0.5f * (p - 0.7f)),
                0.8f * SmoothStep(0.68f, 0.8f, p));
      }
      img.At(x, y) = c;
    }
  return img;
}

Image DetailMap(int s) {
  Image img(s, s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float v = 0.35f + 0.3f * Fbm(x / 8.0f, y / 8.0f, 401, 4, s / 8) +
                0.08f * (Hash01(x, y, 402) - 0.5f);
      img.At(x, y) = {v, v, v, 1};
    }
  return img;
}

// Sky colour seen along a unit direction (y up).
Color Sky(float dx, float dy, float dz) {
  const float sun[3] = {0.4558f, 0.5698f, 0.6838f};  // toward the scene light at (400, 500, 600)
  float up = dy;
  Color horizon = Rgb(222, 182, 140), zenith = Rgb(120, 150, 180), ground = Rgb(120, 92, 70);
  Color c = up >= 0 ? Mix(horizon, zenith, std::pow(up, 0.6f))
                    : Mix(horizon, ground, std::pow(-up, 0.5f));
  // Dust haze bands near the horizon.
  float az = std::atan2(dz, dx);
  float haze = Fbm(az * 3 + 10, up * 12, 501, 4);
  if (up > -0.05f)
    c = Mix(c, Rgb(200, 160, 120), 0.35f * haze * SmoothStep(0.45f, 0.0f, std::fabs(up)));
  // Streaky high clouds.
  if (up > 0.05f) {
    float px = dx / (up + 0.2f), pz = dz / (up + 0.2f);
    float cloud = Fbm(px * 1.2f + 3, pz * 4.0f, 502, 5);
    c = Mix(c, Rgb(238, 220, 200),
            SmoothStep(0.55f, 0.8f, cloud) * 0.6f * SmoothStep(0.05f, 0.3f, up));
  }
  float cosSun = dx * sun[0] + dy * sun[1] + dz * sun[2];
  float glow = std::pow(std::max(0.0f, cosSun), 24.0f) * 0.5f +
               std::pow(std::max(0.0f, cosSun), 4.0f) * 0.15f;
  c = Mix(c, Rgb(255, 236, 190), Clamp01(glow));
  if (cosSun > 0.9985f) c = Rgb(255, 252, 235);
  return c;
}

// Face direction for texel (col, row) of face f, in the cube-map convention:
// order +x, -x, +y, -y, +z, -z; row 0 is the top as seen from inside.
void FaceDirection(int f, float sc, float tc, float* d) {
  switch (f) {
    case 0:
      d[0] = 1, d[1] = -tc, d[2] = -sc;
      break;
    case 1:
      d[0] = -1, d[1] = -tc, d[2] = sc;
      break;
    case 2:
      d[0] = sc, d[1] = 1, d[2] = tc;
      break;
    case 3:
      d[0] = sc, d[1] = -1, d[2] = -tc;
      break;
    case 4:
      d[0] = sc, d[1] = -tc, d[2] = 1;
      break;
    default:
      d[0] = -sc, d[1] = -tc, d[2] = -1;
      break;
  }
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

bool WriteSkyDds(const std::string& path, int size) {
  std::vector<uint8_t> out = {'D', 'D', 'S', ' '};
  const uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPixelFormat = 0x1000,
                 kMipCount = 0x20000, kLinearSize = 0x80000;
  Put32(out, 124);
  Put32(out, kCaps | kHeight | kWidth | kPixelFormat | kMipCount | kLinearSize);
  Put32(out, size);
  Put32(out, size);
  Put32(out, uint32_t(size / 4) * uint32_t(size / 4) * 8);  // bytes of one face
  Put32(out, 0);                                            // depth
  Put32(out, 1);                                            // mip levels
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32);   // pixel format size
  Put32(out, 0x4);  // four-cc
  out.insert(out.end(), {'D', 'X', 'T', '1'});
  for (int i = 0; i < 5; ++i) Put32(out, 0);
  Put32(out, 0x1000 | 0x8);    // texture, complex
  Put32(out, 0x200 | 0xFC00);  // cube map with all six faces
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  for (int f = 0; f < 6; ++f) {
    std::vector<uint8_t> face(size_t(size) * size * 4);
    for (int row = 0; row < size; ++row)
      for (int col = 0; col < size; ++col) {
        float d[3];
        FaceDirection(f, 2 * (col + 0.5f) / size - 1, 2 * (row + 0.5f) / size - 1, d);
        float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        Color c = Sky(d[0] / l, d[1] / l, d[2] / l);
        uint8_t* p = &face[(size_t(row) * size + col) * 4];
        p[0] = uint8_t(std::lround(Clamp01(c.r) * 255));
        p[1] = uint8_t(std::lround(Clamp01(c.g) * 255));
        p[2] = uint8_t(std::lround(Clamp01(c.b) * 255));
        p[3] = 255;
      }
    for (int by = 0; by < size; by += 4)
      for (int bx = 0; bx < size; bx += 4) {
        uint8_t block[64], packed[8];
        for (int j = 0; j < 4; ++j)
          std::memcpy(block + j * 16, &face[(size_t(by + j) * size + bx) * 4], 16);
        stb_compress_dxt_block(packed, block, 0, STB_DXT_HIGHQUAL);
        out.insert(out.end(), packed, packed + 8);
      }
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

bool WriteTerrain(const std::string& dir, int n) {
  bool ok = true;
  Field f = Heights(n);
  Image height(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float v = std::round(f.At(x, y)) / 255.0f;
      height.At(x, y) = {v, v, v, 1};
    }
  ok = height.WritePng(dir + "heightmap.png") && ok;

  // Base colour and splat masks share the heightmap's pixel space: column = x, row = z.
  const int baseSize = 1024, maskSize = 512;
  Image base(baseSize, baseSize);
  for (int y = 0; y < baseSize; ++y)
    for (int x = 0; x < baseSize; ++x) {
      float gx = x * float(n) / baseSize, gy = y * float(n) / baseSize;
      float h = f.Sample(gx, gy), slope = f.Slope(gx, gy);
      float n1 = Fbm(x / 40.0f, y / 40.0f, 601, 5);
      Color sand = Mix(Rgb(176, 142, 100), Rgb(205, 175, 128), SmoothStep(60, 110, h));
      Color c = Scale(sand, 0.8f + 0.4f * n1);
      c = Mix(c, Rgb(112, 98, 86), SmoothStep(2.0f, 4.0f, slope));
      c = Mix(c, Rgb(150, 112, 80), Playa(gx * 256.0f / n, gy * 256.0f / n) * 0.8f);
      c = Mix(c, Rgb(110, 84, 64), SmoothStep(56, 40, h) * 0.6f);
      c = Mix(c, Rgb(150, 150, 150), SmoothStep(170, 220, h) * 0.5f);
      base.At(x, y) = c;
    }
  ok = base.WritePng(dir + "baseTexture.png") && ok;
  ok = DetailMap(256).WritePng(dir + "detailmap.png") && ok;

  for (int layer = 1; layer <= 3; ++layer) {
    std::string folder = dir + "Layer" + std::to_string(layer) + "/";
    EnsureDirectory(folder);
    Image mask(maskSize, maskSize);
    for (int y = 0; y < maskSize; ++y)
      for (int x = 0; x < maskSize; ++x) {
        float gx = x * float(n) / maskSize, gy = y * float(n) / maskSize;
        float h = f.Sample(gx, gy), slope = f.Slope(gx, gy);
        float noise = Fbm(x / 24.0f, y / 24.0f, 700 + layer, 4);
        float m = 0;
        if (layer == 1)
          m = SmoothStep(2.2f, 3.6f, slope + 1.5f * (noise - 0.5f));  // rock on slopes
        if (layer == 2)  // cracked earth on the lake beds and crater floors
          m = std::max(SmoothStep(0.3f, 0.7f,
                                  Playa(gx * 256.0f / n, gy * 256.0f / n) + 0.4f * (noise - 0.5f)),
                       SmoothStep(56, 46, h));
        if (layer == 3)
          m = SmoothStep(0.62f, 0.75f, noise) * SmoothStep(2.0f, 1.0f, slope);  // gravel patches
        m = Clamp01(m);
        mask.At(x, y) = {m, m, m, 1};
      }
    ok = mask.WritePng(folder + "splatmap.png") && ok;
    ok = LayerTexture(layer, 256).WritePng(folder + "texture.png") && ok;
  }
  EnsureDirectory(dir + "Skybox/");
  ok = WriteSkyDds(dir + "Skybox/Skybox.dds", 512) && ok;
  return ok;
}
