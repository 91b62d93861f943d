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

#include "assets/DdsReader.h"
#include "platform/Gpu.h"
#include "platform/ImageFiles.h"
#include "platform/Threads.h"

// One image to decode ahead, under the limits its load will ask for.
struct ImageRequest {
  ImageRequest(std::string path, const ImageLimits& limits = kImageLimits)  // NOLINT: implicit
      : path(std::move(path)), limits(limits) {}
  std::string path;
  ImageLimits limits;
};

// PNG and JPEG files decoded (DDS files read) on worker threads ahead of the LoadTexture calls
// that want them, so that start-up does not decode one image after another.
// LoadTexture takes a file's pixels from the resource manager's decoder when
// it holds that path (waiting for it if need be) and decodes it itself
// otherwise; the textures made are the same either way. Each request is
// taken once, by a load under the same limits. Decoded pixels waiting to be taken are held to a
// budget, so that decoding ahead adds little to the peak of memory; a path no worker has started is
// decoded by the load itself. Where no thread can be started, nothing is decoded ahead.
class TextureDecodeAhead {
 public:
  explicit TextureDecodeAhead(std::vector<ImageRequest> requests);
  ~TextureDecodeAhead();  // waits for the workers
  TextureDecodeAhead(const TextureDecodeAhead&) = delete;
  TextureDecodeAhead& operator=(const TextureDecodeAhead&) = delete;

  // False when the path is not held here (or was taken already); otherwise
  // the decoded image, or an empty one with `decoded` false when it failed.
  bool Take(const std::string& path, DecodedImage* image, bool* decoded,
            const ImageLimits& limits = kImageLimits);
  // The same for a DDS file: read, and decoded too where its blocks are
  // compressed; `read` false when it could not be read.
  bool TakeDds(const std::string& path, ReadDdsFile* file, bool* read);

 private:
  // Bytes of pixels decoded and not yet taken: room for every start-up image,
  // which are decoded while the window and device are made.
  static constexpr size_t kHeldBudget = 32u << 20;

  struct Entry {
    std::string path;
    ImageLimits limits;
    bool dds = false;
    DecodedImage image;
    ReadDdsFile ddsFile;
    size_t heldBytes = 0;
    bool started = false, decoded = false, done = false, taken = false;
  };
  void Work();
  void StopAndJoin();
  // Marks the first untaken entry for the path taken and waits for its
  // worker; null when there is none. An entry no worker started comes back
  // not done, for the caller to read.
  Entry* Claim(std::unique_lock<std::mutex>& lock, const std::string& path,
               const ImageLimits& limits, bool dds);
  // Claims the path's entry and hands its result over: moved out of the
  // entry a worker finished, or made by readHere when no worker started it.
  template <typename Result, typename ReadHere>
  bool TakeEntry(const std::string& path, const ImageLimits& limits, bool dds,
                 Result Entry::*result, Result* out, bool* ok, ReadHere readHere);

  std::vector<Entry> entries;
  std::vector<std::thread> workers;
  std::mutex mutex;
  std::condition_variable finished;  // an entry was decoded
  std::condition_variable room;      // pixels were taken, or the end came
  size_t held = 0;                   // bytes of decoded pixels not yet taken
  bool stopping = false;
  JoinedOnFatalExit joinedOnFatalExit{[this] { StopAndJoin(); }};
};

// An empty path leaves both slots untouched. On failure the view (and the
// texture, when asked for on the non-DDS path) is left null; an image too big
// to decode in memory fails like a missing one. A view asked for alone is
// shared with every earlier view-only load of the same path (the resource
// manager keeps one reference to each), so a file is decoded once however
// often a new game asks for it.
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
