// Load time of a 100,000-triangle PLY model (reader, tangents and buffer
// creation on the recording device). The budget is 100 ms per load in a
// Release build; the exit status is 1 when the median misses it.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "platform/RecordingGpu.h"

namespace {

constexpr int kColumns = 251, kRows = 201;  // 250 x 200 cells, two triangles each
constexpr double kBudgetMs = 100;
constexpr int kRuns = 15;

// A rolling height field in the reader's vertex layout, written like the
// exporters write it (six decimals), into a folder of its own.
std::string WriteGrid() {
  std::string folder =
      (std::filesystem::temp_directory_path() / "cogmire-mesh-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return {};
  const std::string path = folder + "/grid.ply";
  std::ofstream out(path);
  out << "ply\nformat ascii 1.0\nelement vertex " << kColumns * kRows
      << "\nproperty float x\nproperty float y\nproperty float z\nproperty float nx\n"
         "property float ny\nproperty float nz\nproperty float s\nproperty float t\n"
         "element face "
      << 2 * (kColumns - 1) * (kRows - 1)
      << "\nproperty list uchar uint vertex_indices\nend_header\n";
  char line[160];
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const float x = column * 0.5f, z = row * 0.5f;
      std::snprintf(line, sizeof line, "%f %f %f %f %f %f %f %f\n", x, 0.25f * (column % 7), z,
                    0.0f, 1.0f, 0.0f, column / float(kColumns - 1), row / float(kRows - 1));
      out << line;
    }
  for (int row = 0; row + 1 < kRows; ++row)
    for (int column = 0; column + 1 < kColumns; ++column) {
      const int a = row * kColumns + column, b = a + 1, c = a + kColumns, d = c + 1;
      out << "3 " << a << ' ' << c << ' ' << b << "\n3 " << b << ' ' << c << ' ' << d << '\n';
    }
  return path;
}

}  // namespace

int main() {
  RecordingGpu gpu;
  GpuDevice* device = nullptr;
  GpuContext* context = nullptr;
  uint32_t level = 0;
  gpu.CreateDevice(&device, &context, &level);
  ResourceManager* manager = new ResourceManager(device, context, nullptr);
  resources = manager;

  const std::string path = WriteGrid();
  if (path.empty()) {
    std::fprintf(stderr, "mesh_bench: no scratch folder\n");
    return 1;
  }
  std::vector<double> times;
  size_t triangles = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const Mesh mesh(false, {1, 1, 1}, path);
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    triangles = mesh.indices.size() / 3;
    gpu.Clear();
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf(
      "mesh_bench: %zu triangles, load min %.1f ms, median %.1f ms, max %.1f ms (budget %.0f ms)\n",
      triangles, times.front(), median, times.back(), kBudgetMs);

  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  delete manager;
  resources = nullptr;
  SafeRelease(context);
  SafeRelease(device);
  return median < kBudgetMs && triangles == 100000 ? 0 : 1;
}
