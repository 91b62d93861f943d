// Image path to shader-resource view: ".dds" (last four characters, any case)
// goes to the DDS reader, everything else to the PNG/JPEG reader. Uses the
// resource manager's device and context.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Gpu.h"
#include "platform/ImageFiles.h"

// PNG and JPEG files decoded on worker threads ahead of the LoadTexture calls
// that want them, so that start-up does not decode one image after another.
// LoadTexture takes a file's pixels from the resource manager's decoder when
// it holds that path (waiting for it if need be) and decodes it itself
// otherwise; the textures made are the same either way. Each path is taken
// once. Decoded pixels waiting to be taken are held to a budget, so that
// decoding ahead adds little to the peak of memory; a path no worker has
// started is decoded by the load itself. Where no thread can be started,
// nothing is decoded ahead.
class TextureDecodeAhead {
 public:
  explicit TextureDecodeAhead(std::vector<std::string> paths);
  ~TextureDecodeAhead();  // waits for the workers
  TextureDecodeAhead(const TextureDecodeAhead&) = delete;
  TextureDecodeAhead& operator=(const TextureDecodeAhead&) = delete;

  // False when the path is not held here (or was taken already); otherwise
  // the decoded image, or an empty one with `decoded` false when it failed.
  bool Take(const std::string& path, DecodedImage* image, bool* decoded);

 private:
  static constexpr size_t kHeldBudget = 12u << 20;  // bytes of pixels decoded and not yet taken

  struct Entry {
    std::string path;
    DecodedImage image;
    bool started = false, decoded = false, done = false, taken = false;
  };
  void Work();

  std::vector<Entry> entries;
  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable finished;  // an entry was decoded
  std::condition_variable room;      // pixels were taken, or the end came
  size_t held = 0;                   // bytes of decoded pixels not yet taken
  bool stopping = false;
};

// An empty path leaves both slots untouched. On failure the view (and the
// texture, when asked for on the non-DDS path) is left null; an image too big
// to decode in memory fails like a missing one.
void LoadTexture(GpuShaderResourceView** view, GpuTexture2D** texture, const std::string& path);
// LoadTexture that also hands back the decoded pixels (a PNG or JPEG; a DDS
// file loads as LoadTexture loads it), for textures built from them; pixels
// is left empty when there are none.
void LoadTextureAndPixels(GpuShaderResourceView** view, const std::string& path,
                          DecodedImage* pixels);
// The same on a given device and context (LoadTexture passes the resource
// manager's), with the PNG/JPEG limits a caller may tighten.
void LoadTextureWith(GpuDevice* device, GpuContext* context, GpuShaderResourceView** view,
                     GpuTexture2D** texture, const std::string& path,
                     const ImageLimits& limits = kImageLimits);
