// Procedural material textures. Each painter knows the uv layout of its
// model (see Models.cpp): cells of an atlas or bands of a lathe.
#include "Textures.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "Image.h"

namespace {

const float kPi = 3.14159265358979f;

// Grimy painted metal: base colour with noise, scratches and edge wear.
void PaintMetal(Image& img, int x0, int y0, int x1, int y1, Color base, uint32_t seed,
                float grime = 0.25f) {
  Rng rng(seed);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float n = Fbm(x / 24.0f, y / 24.0f, seed, 4);
      float fine = Hash01(x, y, seed + 7);
      Color c = Scale(base, 0.8f + 0.35f * n + 0.06f * (fine - 0.5f));
      c = Mix(c, Rgb(60, 45, 30),
              grime * SmoothStep(0.55f, 0.85f, Fbm(x / 40.0f, y / 40.0f, seed + 3, 3)));
      img.At(x, y) = c;
    }
  for (int i = 0; i < (x1 - x0) / 6; ++i) {
    float sx = rng.Uniform(x0, x1), sy = rng.Uniform(y0, y1), a = rng.Uniform(0, kPi),
          l = rng.Uniform(4, 18);
    img.Line(sx, sy, sx + std::cos(a) * l, sy + std::sin(a) * l, 1.0f, Color{1, 1, 1, 0.12f});
  }
}

void Rivets(Image& img, int x0, int y0, int x1, int y1, float inset, float spacing) {
  for (float x = x0 + inset; x <= x1 - inset + 0.1f; x += spacing)
    for (float y : {y0 + inset, y1 - inset}) {
      img.FillCircle(x, y, 3.2f, Rgb(40, 35, 30, 0.6f));
      img.FillCircle(x - 0.6f, y - 0.6f, 2.2f, Rgb(230, 220, 200, 0.7f));
    }
}

void Write(const Image& img, const std::string& path, bool* ok) { *ok = img.WritePng(path) && *ok; }

Image Robot() {
  const int s = 512, h = s / 2;
  Image img(s, s);
  Color orange = Rgb(238, 150, 40);
  // Face cell: a dark screen with two big round eyes and a smile.
  PaintMetal(img, 0, 0, h, h, orange, 11);
  img.FillRect(22, 30, h - 22, h - 36, Rgb(18, 24, 30), 6);
  img.FillRect(30, 38, h - 30, h - 44, Rgb(24, 40, 48), 8);
  for (float ex : {88.0f, 168.0f}) {
    img.FillCircle(ex, 110, 34, Rgb(40, 200, 255), 2);
    img.FillCircle(ex, 110, 22, Rgb(200, 250, 255), 2);
    img.FillCircle(ex + 9, 100, 8, Rgb(255, 255, 255), 1.5f);
  }
  for (int i = 0; i <= 24; ++i) {
    float a = kPi * (0.2f + 0.6f * i / 24.0f);
    img.FillCircle(128 - std::cos(a) * 48, 160 + std::sin(a) * 20, 4.5f, Rgb(40, 200, 255), 1.5f);
  }
  // Painted panel cell with rivets and a panel seam.
  PaintMetal(img, h, 0, s, h, orange, 12);
  img.Line(h + 20, 128, s - 20, 128, 2, Rgb(90, 50, 20, 0.6f));
  Rivets(img, h, 0, s, h, 18, 36);
  // Chassis cell: darker paint with a hazard stripe and a vent.
  PaintMetal(img, 0, h, h, s, Rgb(200, 110, 30), 13, 0.4f);
  for (int y = h + 180; y < h + 226; ++y)
    for (int x = 0; x < h; ++x)
      img.Blend(x, y, std::fmod(float(x + y), 36.0f) < 18 ? Rgb(30, 28, 26) : Rgb(250, 200, 40),
                0.9f);
  for (int i = 0; i < 5; ++i)
    img.FillRect(60, h + 60 + i * 20, h - 60, h + 70 + i * 20, Rgb(30, 25, 20), 2);
  img.FillCircle(40, h + 40, 14, Rgb(255, 240, 170), 2);
  img.FillCircle(h - 40, h + 40, 14, Rgb(255, 240, 170), 2);
  // Dark metal cell (underside, smokestack, bolts).
  PaintMetal(img, h, h, s, s, Rgb(80, 82, 88), 14, 0.5f);
  img.FillRect(h, h + 100, s, h + 112, Rgb(40, 40, 44), 2);
  return img;
}

Image Wheel() {
  const int s = 256;
  Image img(s, s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float v = y / float(s), u = x / float(s);
      Color c;
      float n = Fbm(x / 10.0f, y / 10.0f, 21, 3);
      if (v < 0.3f || v > 0.7f) {                 // hub: rim ring, spokes, centre cap
        float r = (v < 0.5f ? v : 1 - v) / 0.3f;  // 0 at the centre, 1 at the sidewall
        float spoke = std::fabs(std::sin(u * kPi * 5));
        c = Rgb(170, 170, 175);
        if (r > 0.25f && r < 0.85f && spoke > 0.55f) c = Rgb(50, 50, 55);
        if (r < 0.25f) c = Rgb(230, 160, 40);
        if (r > 0.85f) c = Rgb(120, 120, 128);
        c = Scale(c, 0.85f + 0.3f * n);
      } else if (v < 0.4f || v > 0.6f) {
        c = Scale(Rgb(38, 36, 34), 0.8f + 0.4f * n);
      } else {  // tread blocks
        float block = std::fmod(u * 24 + ((v < 0.5f) ? 0.0f : 0.5f), 1.0f);
        c = Scale(Rgb(45, 42, 40), 0.8f + 0.4f * n);
        if (block < 0.25f) c = Rgb(18, 17, 16);
      }
      img.At(x, y) = c;
    }
  return img;
}

Image RockColour(Color tint, uint32_t seed, int s) {
  Image img(s, s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float n = Fbm(x / 32.0f, y / 32.0f, seed, 5, s / 32);
      float cracks = std::fabs(ValueNoise(x / 20.0f, y / 20.0f, seed + 5, s / 20) - 0.5f);
      Color c = Scale(tint, 0.55f + 0.7f * n);
      if (cracks < 0.03f) c = Scale(c, 0.6f);
      img.At(x, y) = c;
    }
  return img;
}

Image RockNormal(int s) {
  Image img(s, s);
  auto height = [&](int x, int y) { return Fbm(x / 32.0f, y / 32.0f, 31, 5, s / 32); };
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float dx = (height((x + 1) % s, y) - height((x + s - 1) % s, y)) * 6;
      float dy = (height(x, (y + 1) % s) - height(x, (y + s - 1) % s)) * 6;
      float l = std::sqrt(dx * dx + dy * dy + 1);
      img.At(x, y) = {(-dx / l) * 0.5f + 0.5f, (-dy / l) * 0.5f + 0.5f, (1 / l) * 0.5f + 0.5f, 1};
    }
  return img;
}

Image Smoke() {
  const int s = 128;
  Image img(s, s, {1, 1, 1, 0});
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float dx = (x + 0.5f) / s * 2 - 1, dy = (y + 0.5f) / s * 2 - 1;
      float d = std::sqrt(dx * dx + dy * dy);
      float puff = Fbm(x / 14.0f, y / 14.0f, 41, 4);
      float a = Clamp01(1 - d * (0.95f + 0.45f * puff));
      a = a * a * (3 - 2 * a);
      // A soft window that is exactly clear from well inside the border on.
      a *= 1 - SmoothStep(0.7f, 0.96f, d);
      float shade = 0.8f + 0.2f * (1 - d) + 0.1f * (puff - 0.5f);
      img.At(x, y) = {shade, shade, shade, a * 0.7f};
    }
  return img;
}

Image Beeline() {
  const int s = 256, h = s / 2;
  Image img(s, s);
  // Top half: the wedge's sides (caps) with hazard markings.
  PaintMetal(img, 0, 0, s, h, Rgb(175, 35, 30), 51, 0.35f);
  for (int x = 0; x < s; ++x)
    for (int y = 90; y < 118; ++y)
      if (std::fmod(float(x + y), 28.0f) < 14) img.Blend(x, y, Rgb(240, 200, 40), 0.9f);
  img.FillCircle(80, 50, 16, Rgb(30, 30, 30), 2);
  img.FillCircle(80, 50, 9, Rgb(240, 200, 40), 2);
  // Bottom-left: the body's outline faces, dark red plating with seams.
  PaintMetal(img, 0, h, h, s, Rgb(120, 28, 26), 52, 0.4f);
  for (int i = 1; i < 8; ++i) img.Line(i * 16.0f, h, i * 16.0f, s, 1.5f, Rgb(40, 10, 10, 0.6f));
  // Bottom-right: treads, with the red visor patch in its corner.
  PaintMetal(img, h, h, s, s, Rgb(50, 48, 46), 53, 0.2f);
  for (int i = 0; i < 16; ++i)
    img.FillRect(h + i * 8.0f, h, h + i * 8.0f + 3, s, Rgb(20, 20, 20), 1);
  img.FillRect(h, h, h + 26, h + 26, Rgb(255, 60, 30), 1);
  img.FillRect(h + 4, h + 4, h + 16, h + 12, Rgb(255, 200, 160), 3);
  return img;
}

Image Spin() {
  const int s = 256;
  Image img(s, s);
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float u = x / float(s), v = y / float(s);
      float n = Fbm(x / 16.0f, y / 16.0f, 61, 4);
      Color c;
      if (v < 0.75f) {
        // Lathe bands: purple shell with bright stripes around the rim.
        float stripe = std::fmod(u * 10 + 0.0f, 1.0f);
        c = Rgb(110, 50, 160);
        if (v > 0.34f && v < 0.5f) c = Rgb(60, 220, 120);
        if (v > 0.5f && v < 0.58f) c = Rgb(40, 40, 50);
        if (v > 0.58f && stripe < 0.5f) c = Rgb(140, 70, 200);
        if (v < 0.12f) c = Rgb(200, 200, 210);
        if (v > 0.9f) c = Rgb(240, 200, 60);
      } else {
        c = Rgb(90, 90, 100);
      }
      img.At(x, y) = Scale(c, 0.75f + 0.45f * n);
    }
  return img;
}

Image ClawAndSaw() {
  const int s = 256, h = s / 2;
  Image img(s, s);
  // Top half: the blade seen from above (u, v = blade x, z).
  PaintMetal(img, 0, 0, s, h, Rgb(190, 195, 205), 71, 0.15f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < s; ++x) {
      float dx = (x + 0.5f) / s * 2 - 1, dy = (y + 0.5f) / h * 2 - 1,
            d = std::sqrt(dx * dx + dy * dy);
      float a = std::atan2(dy, dx);
      Color& c = img.At(x, y);
      // A steel blade: machining rings, expansion slots, a dark clamp and a
      // small hot bolt; the teeth are a brighter ground edge.
      c = Scale(c, 0.82f + 0.16f * std::sin(d * 70));
      if (d < 0.2f) c = Rgb(62, 64, 70);
      if (d < 0.08f) c = Rgb(230, 150, 40);
      if (d > 0.5f && d < 0.74f && std::fmod(a + 7, 0.785f) < 0.06f) c = Rgb(40, 40, 44);
      if (d > 0.86f) c = Rgb(225, 228, 235);
    }
  // Bottom-left: dark steel; bottom-right: polished prongs.
  PaintMetal(img, 0, h, h, s, Rgb(70, 72, 78), 72, 0.4f);
  PaintMetal(img, h, h, s, s, Rgb(210, 210, 220), 73, 0.1f);
  return img;
}

// Snake skin: green scales, belly lighter near the seam (u = 0 and 1).
Color SnakeSkin(float u, float v, int x, int y) {
  float scale = ValueNoise(x / 6.0f, y / 6.0f, 81) * 0.25f;
  float belly = SmoothStep(0.3f, 0.0f, std::min(u, 1 - u));
  Color c = Mix(Rgb(40, 130, 60), Rgb(200, 190, 110), belly);
  float diamond =
      std::fabs(std::fmod(u * 8 + 0.5f, 1.0f) - 0.5f) + std::fabs(std::fmod(v * 4, 1.0f) - 0.5f);
  if (diamond < 0.25f && belly < 0.5f) c = Rgb(25, 70, 35);
  // Overlapping scales in offset rows: each is lit at its middle and dark
  // along the rounded edge that overlaps the next row.
  float row = v * 10, column = u * 20 + (int(std::floor(row)) % 2 == 0 ? 0.0f : 0.5f);
  float su = std::fmod(column, 1.0f) - 0.5f, sv = std::fmod(row, 1.0f);
  float edge = std::sqrt(su * su * 4 + sv * sv * 1.2f);
  float shade =
      0.8f + 0.3f * (1 - SmoothStep(0.55f, 1.0f, edge)) - 0.25f * SmoothStep(0.85f, 1.0f, edge);
  return Scale(c, (0.85f + scale) * (belly < 0.6f ? shade : 1.0f));
}

void SnakeHead(Image& colour, Image& glow) {
  const int s = 256, h = s / 2;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      glow.At(x, y) = {0, 0, 0, 1};
      if (y < h) {
        colour.At(x, y) = SnakeSkin(x / float(s), y / float(h), x, y);
      } else {  // eyes (v runs from the back to the front of the eyeball): glowing iris, dark pupil
        float v = (y - h) / float(h);
        bool pupil = v > 0.82f;
        Color iris = Mix(Rgb(255, 150, 20), Rgb(255, 230, 60), SmoothStep(0.4f, 0.8f, v));
        colour.At(x, y) = pupil ? Rgb(20, 10, 10) : iris;
        glow.At(x, y) = pupil ? Color{0, 0, 0, 1} : Scale(iris, 0.8f);
      }
    }
  // Mouth along both sides toward the snout (u 0.2 / 0.8 lie between the
  // belly seam and the flanks; v runs from the back of the head to the nose).
  for (float side : {0.2f, 0.8f}) {
    float x = side * s, toward = side < 0.5f ? 1.0f : -1.0f;
    colour.Line(x - toward * 10, h * 0.55f, x, h * 0.9f, 4, Rgb(70, 15, 20));
    colour.Line(x, h * 0.9f, x + toward * 18, h * 0.99f, 4, Rgb(70, 15, 20));
  }
  for (float side : {0.45f, 0.55f}) colour.FillCircle(side * s, h * 0.9f, 3.5f, Rgb(15, 25, 15));
  // Darker snout tip.
  for (int y = int(h * 0.95f); y < h; ++y)
    for (int x = 0; x < s; ++x) colour.Blend(x, y, Rgb(20, 40, 25), 0.5f);
}

void SnakeBody(Image& colour, Image& glow, bool tail) {
  const int s = 256;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float u = x / float(s), v = y / float(s);
      colour.At(x, y) = SnakeSkin(u, v, x, y);
      glow.At(x, y) = {0, 0, 0, 1};
      // Glowing bands around the segment (body) or near the tip (tail).
      bool band = tail ? (v > 0.72f && v < 0.78f) || (v > 0.88f) : (v > 0.46f && v < 0.54f);
      if (band && std::min(u, 1 - u) > 0.12f) {
        colour.At(x, y) = Rgb(120, 255, 160);
        glow.At(x, y) = Rgb(60, 230, 120);
      }
    }
}

void Fuel(Image& colour, Image& glow) {
  const int s = 256;
  for (int y = 0; y < s; ++y)
    for (int x = 0; x < s; ++x) {
      float v = y / float(s), u = x / float(s);
      float n = Fbm(x / 12.0f, y / 12.0f, 91, 3);
      glow.At(x, y) = {0, 0, 0, 1};
      Color c = Scale(Rgb(70, 72, 80), 0.8f + 0.4f * n);
      if (v > 0.15f && v < 0.3f)
        c = Scale(Rgb(250, 190, 30), 0.85f + 0.3f * n);  // caps' yellow bands
      if (v > 0.7f && v < 0.85f) c = Scale(Rgb(250, 190, 30), 0.85f + 0.3f * n);
      if (v >= 0.3f && v <= 0.7f) {  // the window: bubbling green fuel
        float bubbles = ValueNoise(u * 24, v * 30, 92);
        c = Mix(Rgb(80, 255, 120), Rgb(220, 255, 200), SmoothStep(0.7f, 0.9f, bubbles));
        float frame = std::fabs(std::fmod(u * 6, 1.0f) - 0.5f);
        // A fuel drop on every panel, dark-rimmed, so the canister reads as fuel.
        float pu = std::fmod(u * 6, 1.0f) - 0.5f, pv = (v - 0.3f) / 0.4f;
        float round = std::hypot(pu * 1.4f, (pv - 0.64f) * 1.0f);
        float tip =
            pv > 0.2f && pv < 0.64f ? std::fabs(pu) * 1.4f - 0.2f * (pv - 0.2f) / 0.44f : 1.0f;
        float drop = std::min(round - 0.2f, tip);
        if (drop < 0.03f) c = Rgb(30, 40, 30);
        if (drop < 0.0f) c = Rgb(255, 215, 70);
        if (frame > 0.45f) c = Rgb(50, 50, 55);
        glow.At(x, y) =
            frame > 0.45f || (drop >= 0 && drop < 0.03f) ? Color{0, 0, 0, 1} : Scale(c, 0.8f);
      }
      colour.At(x, y) = c;
    }
}

}  // namespace

bool WriteMaterialTextures(const std::string& dir) {
  bool ok = true;
  Write(Robot(), dir + "cogmire.png", &ok);
  Write(Wheel(), dir + "wheel.png", &ok);
  Write(ClawAndSaw(), dir + "clawAndSaw.png", &ok);
  Write(RockColour(Rgb(150, 145, 135), 101, 256), dir + "rock.png", &ok);
  ok = RockColour(Rgb(170, 90, 60), 102, 256).WriteJpeg(dir + "redrock.jpg", 90) && ok;
  Write(RockNormal(256), dir + "rockNormal.png", &ok);
  Write(Smoke(), dir + "smoke.png", &ok);
  Write(Beeline(), dir + "beelineEnemy.png", &ok);
  Write(Spin(), dir + "spinEnemy.png", &ok);
  Image colour(256, 256), glow(256, 256);
  SnakeHead(colour, glow);
  Write(colour, dir + "snakeHead.png", &ok);
  Write(glow, dir + "snakeHeadLightmap.png", &ok);
  SnakeBody(colour, glow, false);
  Write(colour, dir + "snakeBody.png", &ok);
  Write(glow, dir + "snakeBodyLightmap.png", &ok);
  SnakeBody(colour, glow, true);
  Write(colour, dir + "snakeTail.png", &ok);
  Write(glow, dir + "snakeTailLightmap.png", &ok);
  Fuel(colour, glow);
  Write(colour, dir + "fuel.png", &ok);
  Write(glow, dir + "fuelLightmap.png", &ok);
  return ok;
}
