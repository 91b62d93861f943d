// Feeds arbitrary bytes through a model reader as a model file: built once per
// reader, MODEL_EXTENSION (".ply" or ".obj") choosing which. Bad face indices
// must end in FatalError (thrown in fuzz builds), never in a crash.
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzScratch.h"
#include "assets/Mesh.h"
#include "gameplay/ResourceManager.h"
#include "platform/Fatal.h"
#include "platform/RecordingGpu.h"

namespace {

// The reader opens files by name, so each input goes through a scratch file.
std::string ScratchPath() { return FuzzScratchFile(std::string("model") + MODEL_EXTENSION); }

RecordingGpu gpu;

ResourceManager* Manager() {
  static ResourceManager* manager = [] {
    GpuDevice* device = nullptr;
    GpuContext* context = nullptr;
    uint32_t level = 0;
    gpu.CreateDevice(&device, &context, &level);
    return new ResourceManager(device, context, nullptr);
  }();
  return manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Manager();
  static const std::string path = ScratchPath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    Mesh mesh(false, {1, 1, 1}, path);
    // Every index that made it in must name a vertex.
    for (const uint32_t index : mesh.indices)
      if (index >= mesh.vertices.size()) __builtin_trap();
  } catch (const FatalError&) {
  }
  gpu.Clear();  // the log would otherwise grow with every input
  return 0;
}
