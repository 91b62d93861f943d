// Canvas painting and image writers for the content generator.
#include "Image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// Paints shapes into a grid of float pixels and writes the result as PNG or JPEG. The shape
// painters turn each pixel centre's distance from the shape's edge into a coverage and hand it to
// Blend, which clips and composites. Both writers start from Bytes, where floats become 8-bit
// RGBA. The noise is independent of the canvas: Fbm layers ValueNoise, which interpolates lattice
// values from Hash01.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}
Color Scale(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }
Color Rgb(int r, int g, int b, float a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

Image::Image(int w, int h, Color fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}

Color Image::Sample(float x, float y) const {
  float fx = std::floor(x), fy = std::floor(y);
  float tx = x - fx, ty = y - fy;
  // The remainder of a negative number is negative in C++, hence the second step: for n = 4, -1
  // stays -1 and then becomes 3. With floor, x = -0.25 thus mixes columns 3 and 0 with tx = 0.75.
  auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
  int x0 = wrap(int(fx), width), x1 = wrap(int(fx) + 1, width);
  int y0 = wrap(int(fy), height), y1 = wrap(int(fy) + 1, height);
  return Mix(Mix(At(x0, y0), At(x1, y0), tx), Mix(At(x0, y1), At(x1, y1), tx), ty);
}

void Image::Blend(int x, int y, Color c, float k) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  k = Clamp01(k) * c.a;
  Color& d = At(x, y);
  // Colours are stored unmultiplied, so the weighted sums below are divided by the resulting
  // alpha. An opaque c at k = 0.5 over a fully transparent pixel gives outA = 0.5 and keeps its
  // full colour instead of darkening. At outA = 0 that division has to be skipped.
  float outA = k + d.a * (1 - k);
  if (outA <= 0) {
    d = {0, 0, 0, 0};
    return;
  }
  d.r = (c.r * k + d.r * d.a * (1 - k)) / outA;
  d.g = (c.g * k + d.g * d.a * (1 - k)) / outA;
  d.b = (c.b * k + d.b * d.a * (1 - k)) / outA;
  d.a = outA;
}

void Image::FillRect(float x0, float y0, float x1, float y1, Color c, float soft) {
  for (int y = std::max(0, int(y0) - 2); y < std::min(height, int(y1) + 3); ++y)
    for (int x = std::max(0, int(x0) - 2); x < std::min(width, int(x1) + 3); ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      // Distance to the nearest edge, negative outside. With soft = 1, a centre 0.25 inside gets a
      // coverage of 0.75.
      float d = std::min(std::min(px - x0, x1 - px), std::min(py - y0, y1 - py));
      Blend(x, y, c, Clamp01(d / soft + 0.5f));
    }
}

void Image::FillCircle(float cx, float cy, float r, Color c, float soft) {
  for (int y = std::max(0, int(cy - r) - 2); y < std::min(height, int(cy + r) + 3); ++y)
    for (int x = std::max(0, int(cx - r) - 2); x < std::min(width, int(cx + r) + 3); ++x) {
      float d = r - std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      Blend(x, y, c, Clamp01(d / soft + 0.5f));
    }
}

void Image::Ring(float cx, float cy, float r0, float r1, Color c) {
  for (int y = std::max(0, int(cy - r1) - 2); y < std::min(height, int(cy + r1) + 3); ++y)
    for (int x = std::max(0, int(cx - r1) - 2); x < std::min(width, int(cx + r1) + 3); ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      Blend(x, y, c, Clamp01(std::min(d - r0, r1 - d) + 0.5f));
    }
}

void Image::Line(float x0, float y0, float x1, float y1, float w, Color c) {
  float dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  int minX = int(std::min(x0, x1) - w) - 2, maxX = int(std::max(x0, x1) + w) + 2;
  int minY = int(std::min(y0, y1) - w) - 2, maxY = int(std::max(y0, y1) + w) + 2;
  for (int y = std::max(0, minY); y < std::min(height, maxY); ++y)
    for (int x = std::max(0, minX); x < std::min(width, maxX); ++x) {
      float px = x + 0.5f - x0, py = y + 0.5f - y0;
      // Clamping t measures points beyond the segment from its nearer end, which rounds the ends.
      // A zero-length line keeps t = 0 and becomes a dot of diameter w.
      float t = len2 > 0 ? Clamp01((px * dx + py * dy) / len2) : 0;
      float d = std::hypot(px - t * dx, py - t * dy);
      Blend(x, y, c, Clamp01(w * 0.5f - d + 0.5f));
    }
}

std::vector<uint8_t> Image::Bytes() const {
  std::vector<uint8_t> out(pixels.size() * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Color& c = pixels[i];
    out[i * 4 + 0] = uint8_t(std::lround(Clamp01(c.r) * 255));
    out[i * 4 + 1] = uint8_t(std::lround(Clamp01(c.g) * 255));
    out[i * 4 + 2] = uint8_t(std::lround(Clamp01(c.b) * 255));
    out[i * 4 + 3] = uint8_t(std::lround(Clamp01(c.a) * 255));
  }
  return out;
}

// NOTE: the game decodes every image at start-up. Rows without a filter,
// deflated at zlib's best, decode in about half the time of the adaptive
// filters (the Paeth filter is the dearest to undo) and still come out
// smaller than the adaptive filters under a weaker deflate.
namespace {

// RGBA rows into the file; false when libpng reports an error (by longjmp).
bool WriteUnfilteredRows(png_structp png, png_infop info, FILE* file, const uint8_t* rgba,
                         uint32_t width, uint32_t height) {
  // An error in a libpng call below jumps back here with a non-zero value, so this must come
  // before them. The jump skips destructors, so nothing that needs one may be created in this
  // function; the caller owns the buffer and the clean-up.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (uint32_t row = 0; row < height; ++row) png_write_row(png, rgba + size_t(row) * width * 4);
  png_write_end(png, info);
  return true;
}

}  // namespace

bool Image::WritePng(const std::string& path) const {
  const std::vector<uint8_t> bytes = Bytes();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool written =
      info && WriteUnfilteredRows(png, info, file, bytes.data(), uint32_t(width), uint32_t(height));
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed even when writing failed. Its own result counts
  // because it flushes buffered data.
  return std::fclose(file) == 0 && written;
}

bool Image::WriteJpeg(const std::string& path, int quality) const {
  std::vector<uint8_t> rgba = Bytes();
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (size_t i = 0; i < size_t(width) * height; ++i)
    for (int k = 0; k < 3; ++k) rgb[i * 3 + k] = rgba[i * 4 + k];
  return stbi_write_jpg(path.c_str(), width, height, 3, rgb.data(), quality) != 0;
}

static uint32_t HashU(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float Hash01(int x, int y, uint32_t seed) {
  // A float holds 24 bits exactly, so the largest result is 16777215 / 16777216; dividing all 32
  // bits could round up to 1.
  return (HashU(x, y, seed) & 0xFFFFFF) / float(0x1000000);
}

float ValueNoise(float x, float y, uint32_t seed, int period) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto cell = [&](int cx, int cy) {
    // Wrapping the cell corners makes the last cell blend into the first: with period 4, x = 3.5
    // lies between cells 3 and 0.
    if (period > 0) {
      cx = ((cx % period) + period) % period;
      cy = ((cy % period) + period) % period;
    }
    return Hash01(cx, cy, seed);
  };
  float a = cell(ix, iy), b = cell(ix + 1, iy), c = cell(ix, iy + 1), d = cell(ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm(float x, float y, uint32_t seed, int octaves, int period) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, seed + i * 101u, period) * amp;
    norm += amp;
    x *= 2;
    y *= 2;
    // The period doubles with the frequency, so each octave still repeats where the first does:
    // for period 4, x = 4 becomes 8 in the second octave, whose period is 8.
    period *= 2;
    amp *= 0.5f;
  }
  // Three octaves give a norm of 0.875. There must be at least one octave, or this is 0 / 0.
  return sum / norm;
}

uint32_t Rng::Next() {
  state = state * 747796405u + 2891336453u;
  // The top four bits of the state choose a shift from 4 to 19, which mixes high bits into the
  // weaker low bits of the linear step above.
  uint32_t w = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
  return (w >> 22u) ^ w;
}

float Rng::Uniform(float lo, float hi) { return lo + (hi - lo) * ((Next() >> 8) / float(1 << 24)); }

void EnsureDirectory(const std::string& path) { std::filesystem::create_directories(path); }
