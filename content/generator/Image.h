// RGBA float canvas for painting procedural textures, value-noise helpers
// and the file writers (PNG, JPEG). Everything is deterministic: noise is a
// hash of integer lattice points and a seed, never a global generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};

Color Mix(Color a, Color b, float t);
Color Scale(Color c, float s);
Color Rgb(int r, int g, int b, float a = 1.0f);
float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

class Image {
 public:
  Image(int width, int height, Color fill = {0, 0, 0, 1});

  int Width() const { return width; }
  int Height() const { return height; }
  Color& At(int x, int y) { return pixels[size_t(y) * width + x]; }
  const Color& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
  // Bilinear read with wrap-around, in pixel units.
  Color Sample(float x, float y) const;

  // Alpha-blends c over the pixel with coverage k (0..1).
  void Blend(int x, int y, Color c, float k);
  void FillRect(float x0, float y0, float x1, float y1, Color c, float soft = 1.0f);
  void FillCircle(float cx, float cy, float r, Color c, float soft = 1.0f);
  void Ring(float cx, float cy, float r0, float r1, Color c);
  void Line(float x0, float y0, float x1, float y1, float width, Color c);

  bool WritePng(const std::string& path) const;
  bool WriteJpeg(const std::string& path, int quality) const;
  std::vector<uint8_t> Bytes() const;

 private:
  int width, height;
  std::vector<Color> pixels;
};

// Value noise in [0, 1], tileable with the given period (in lattice cells).
float ValueNoise(float x, float y, uint32_t seed, int period = 0);
// Fractal sum of octaves, in [0, 1]; period is that of the first octave.
float Fbm(float x, float y, uint32_t seed, int octaves, int period = 0);
// Hash of a lattice point in [0, 1).
float Hash01(int x, int y, uint32_t seed);
// Small deterministic generator for scattering things.
class Rng {
 public:
  explicit Rng(uint32_t seed) : state(seed * 747796405u + 2891336453u) {}
  uint32_t Next();
  float Uniform(float lo = 0, float hi = 1);

 private:
  uint32_t state;
};

void EnsureDirectory(const std::string& path);
