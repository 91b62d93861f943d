// Image paths to views: the extension picks the DDS reader or the PNG/JPEG
// reader; the readers' results are not examined, a failure leaves null slots.
#include "assets/TextureLoader.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <system_error>

#include "assets/ResourceManager.h"
#include "platform/Threads.h"

namespace {

std::string LastFourLowerCased(const std::string& path) {
  if (path.size() < 4) return std::string();
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool SameLimits(const ImageLimits& a, const ImageLimits& b) {
  return a.maxSide == b.maxSide && a.maxBytes == b.maxBytes &&
         a.maxJpegScanPixels == b.maxJpegScanPixels;
}

// The pixels decoded ahead, when the manager's decoder holds the path under
// these limits; false when the load must decode the file itself.
bool TakeDecodedAhead(GpuDevice* device, GpuShaderResourceView** view, GpuTexture2D** texture,
                      const std::string& path, const ImageLimits& limits) {
  if (!resources || !resources->decodeAhead) return false;
  DecodedImage image;
  bool decoded = false;
  if (!resources->decodeAhead->Take(path, &image, &decoded, limits)) return false;
  if (texture) *texture = nullptr;
  if (view) *view = nullptr;
  if (decoded) CreateTextureFromDecodedImage(device, image, texture, view);
  return true;
}

}  // namespace

void LoadTextureWith(GpuDevice* device, GpuContext* context, GpuShaderResourceView** view,
                     GpuTexture2D** texture, const std::string& path, const ImageLimits& limits) {
  if (path.empty()) return;
  const bool dds = LastFourLowerCased(path) == ".dds";
  try {
    if (dds) {
      if (view) *view = nullptr;
      if (device && view) CreateDdsTextureFromFile(device, path, nullptr, view);
    } else if (!TakeDecodedAhead(device, view, texture, path, limits)) {
      CreateImageTextureFromFile(device, context, path, texture, view, limits);
    }
  } catch (const std::bad_alloc&) {
    // The slots are only filled once everything else has succeeded.
    if (view) *view = nullptr;
    if (texture && !dds) *texture = nullptr;
  }
}

TextureDecodeAhead::TextureDecodeAhead(std::vector<ImageRequest> requests) {
  for (ImageRequest& request : requests) {
    if (request.path.empty() || LastFourLowerCased(request.path) == ".dds") continue;
    entries.push_back({std::move(request.path), request.limits, {}, false, false, false, false});
  }
  const size_t threads = std::min<size_t>(entries.size(), std::min(WorkerThreadsAvailable(), 4u));
  try {
    for (size_t i = 0; i < threads; ++i) workers.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // No threads here: every load decodes its own file.
  }
}

TextureDecodeAhead::~TextureDecodeAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  room.notify_all();
  for (std::thread& worker : workers) worker.join();
}

void TextureDecodeAhead::Work() {
  for (;;) {
    Entry* entry = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex);
      room.wait(lock, [&] { return stopping || held <= kHeldBudget; });
      for (Entry& e : entries)
        if (!e.started) {
          entry = &e;
          break;
        }
      if (stopping || !entry) return;
      entry->started = true;
    }
    // Decoded outside the lock: only this worker touches the entry until done.
    DecodedImage image;
    bool decoded = false;
    try {
      decoded = DecodeImageFile(entry->path, &image, entry->limits);
    } catch (const std::bad_alloc&) {
      image = DecodedImage{};  // too big for memory: fails like a missing file
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      held += image.rgba.size();
      entry->image = std::move(image);
      entry->decoded = decoded;
      entry->done = true;
    }
    finished.notify_all();
  }
}

bool TextureDecodeAhead::Take(const std::string& path, DecodedImage* image, bool* decoded,
                              const ImageLimits& limits) {
  std::unique_lock<std::mutex> lock(mutex);
  const auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
    return e.path == path && SameLimits(e.limits, limits) && !e.taken;
  });
  if (entry == entries.end()) return false;
  entry->taken = true;
  if (!entry->started) {
    // No worker has it: decoded here rather than waited for.
    entry->started = true;
    lock.unlock();
    *decoded = DecodeImageFile(path, image, limits);
    return true;
  }
  finished.wait(lock, [&] { return entry->done; });
  held -= entry->image.rgba.size();
  *image = std::move(entry->image);
  *decoded = entry->decoded;
  lock.unlock();
  room.notify_all();
  return true;
}

void LoadTexture(GpuShaderResourceView** view, GpuTexture2D** texture, const std::string& path) {
  // Only a load of the view alone may share: a caller given the texture
  // object may read it back or change it.
  const bool shared = resources && view && !texture && !path.empty();
  if (shared) {
    const auto loaded = resources->loadedViews.find(path);
    if (loaded != resources->loadedViews.end()) {
      *view = loaded->second;
      (*view)->AddRef();
      return;
    }
  }
  LoadTextureWith(resources ? resources->device : nullptr, resources ? resources->context : nullptr,
                  view, texture, path);
  if (shared && *view) {
    resources->loadedViews.emplace(path, *view);
    (*view)->AddRef();
  }
}
