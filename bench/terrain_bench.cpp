// Terrain timings on the recording device: building the grid mesh of a
// 512 x 512 heightmap (decode, read-back, vertices, triangles, normals,
// buffers) and the ground query under random points of that terrain.
#include <png.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "platform/FakeOs.h"
#include "platform/RecordingGpu.h"
#include "scene/Terrain.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kSide = 512;

bool WriteDunes(const fs::path& path) {
  fs::create_directories(path.parent_path());
  // Filled with 255 so that alpha stays opaque; the loop writes only the three colour bytes.
  std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4, 255);
  for (uint32_t j = 0; j < kSide; ++j)
    for (uint32_t i = 0; i < kSide; ++i) {
      // The waves add at most 100 either way, so heights stay between 27 and 227, inside the byte
      // range.
      const double h =
          127 + 60 * std::sin(i * 0.05) * std::cos(j * 0.03) + 40 * std::sin((i + j) * 0.11);
      const uint8_t v = uint8_t(std::fmin(255.0, std::fmax(0.0, h)));
      uint8_t* p = &pixels[(size_t(j) * kSide + i) * 4];
      p[0] = p[1] = p[2] = v;
    }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = kSide;
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 tells libpng that the rows are tightly packed.
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
  // Kept so that the bench can leave the scratch folder before deleting it.
  const fs::path previous = fs::current_path();
  std::string made = (fs::temp_directory_path() / "cogmire-terrain-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so folder is taken from made only after this call.
  if (!mkdtemp(made.data())) {
    std::fprintf(stderr, "cannot make a scratch folder\n");
    return 1;
  }
  const fs::path folder = made;
  if (!WriteDunes(folder / "Terrains" / "Bench" / "heightmap.png")) {
    std::fprintf(stderr, "cannot write the heightmap\n");
    return 1;
  }
  // The heightmap is named relative to the current folder, so this comes before the first mesh.
  fs::current_path(folder);

  RecordingGpu gpu;
  FakeOs os;
  // Declared after gpu and os, and therefore destroyed before them.
  ResourceManager manager(gpu.Device(), gpu.Context(), &os);
  const Float3 scale{3, 0.45f, 3};

  // Grid builds alone, best of five, then the whole terrain once.
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto start = Clock::now();
    Mesh grid(true, scale, "Terrains\\Bench\\heightmap.png");
    // The clock is read while grid is still alive, so its destruction is not timed. The minimum
    // drops runs slowed by other work.
    best = std::fmin(best, Milliseconds(Clock::now() - start));
    gpu.Clear();
  }
  std::printf("heightmap mesh %ux%u build: %.1f ms (best of 5)\n", kSide, kSide, best);

  manager.terrain = new Terrain(scale, true, "Bench", 300, 300);
  const Terrain& terrain = *manager.terrain;

  // The fixed seed repeats the same engine sequence, which keeps the checksums of separate runs
  // comparable.
  std::mt19937 engine(1);
  // (512 / 2 - 1) * 3 = 765. The later walk starts at -765 on both axes and takes 4096 steps of
  // 0.37 per row, so x ends near 750; its 256 rows, 1.9 apart, end near z = -280.
  const float half = (kSide / 2 - 1) * scale.x;
  std::vector<Float2> points(1 << 20);
  for (Float2& p : points)
    p = {(RandomUnit(engine) * 2 - 1) * half, (RandomUnit(engine) * 2 - 1) * half};

  double sum = 0;
  const auto start = Clock::now();
  // Summing the heights and printing the sum keeps the compiler from dropping the queries as
  // unused.
  for (const Float2& p : points) sum += terrain.QuerySurface(p.x, 0, p.y).position.y;
  // Milliseconds times 1000 are microseconds, spread over the 1,048,576 points.
  const double perCall = Milliseconds(Clock::now() - start) * 1000.0 / double(points.size());
  std::printf("QuerySurface, scattered points: %.3f us per call (%zu calls, checksum %.1f)\n",
              perCall, points.size(), sum);

  // Points in a slow walk, as a moving entity asks: the grid stays in cache.
  for (size_t k = 0; k < points.size(); ++k)
    points[k] = {-half + float(k % 4096) * 0.37f, -half + float(k / 4096) * 1.9f};
  // Reset so that the second checksum covers the walk alone.
  sum = 0;
  const auto walkStart = Clock::now();
  for (const Float2& p : points) sum += terrain.QuerySurface(p.x, 0, p.y).position.y;
  const double perWalkCall =
      Milliseconds(Clock::now() - walkStart) * 1000.0 / double(points.size());
  std::printf("QuerySurface, walking points: %.3f us per call (checksum %.1f)\n", perWalkCall, sum);

  fs::current_path(previous);
  fs::remove_all(folder);
  return 0;
}
