// Image paths to views: the extension picks the DDS reader or the PNG/JPEG
// reader; the readers' results are not examined, a failure leaves null slots.
#include "assets/TextureLoader.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <system_error>

#include "gameplay/ResourceManager.h"
#include "platform/Threads.h"

namespace {

std::string LastFourLowerCased(const std::string& path) {
  if (path.size() < 4) return std::string();
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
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

// The same for a DDS file read (and decoded, where its blocks need it) ahead.
bool TakeDdsReadAhead(GpuDevice* device, GpuShaderResourceView** view, const std::string& path) {
  if (!resources || !resources->decodeAhead) return false;
  ReadDdsFile file;
  bool read = false;
  if (!resources->decodeAhead->TakeDds(path, &file, &read)) return false;
  if (read) CreateDdsTextureFromRead(device, file, nullptr, view);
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
      if (device && view && !TakeDdsReadAhead(device, view, path))
        CreateDdsTextureFromFile(device, path, nullptr, view);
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
    if (request.path.empty()) continue;
    const bool dds = LastFourLowerCased(request.path) == ".dds";
    Entry& entry = entries.emplace_back();
    entry.path = std::move(request.path);
    entry.limits = request.limits;
    entry.dds = dds;
  }
  const size_t threads = std::min<size_t>(entries.size(), std::min(WorkerThreadsAvailable(), 4u));
  try {
    for (size_t i = 0; i < threads; ++i) workers.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // No threads here: every load decodes its own file.
  }
}

TextureDecodeAhead::~TextureDecodeAhead() { StopAndJoin(); }

// A worker ends once its current file is decoded.
void TextureDecodeAhead::StopAndJoin() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  room.notify_all();
  for (std::thread& worker : workers)
    if (worker.joinable()) worker.join();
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
    ReadDdsFile dds;
    bool decoded = false;
    try {
      decoded = entry->dds ? ReadDdsFileAhead(entry->path, &dds)
                           : DecodeImageFile(entry->path, &image, entry->limits);
    } catch (const std::bad_alloc&) {
      decoded = false;  // too big for memory: fails like a missing file
    }
    if (!decoded) image = DecodedImage{}, dds = ReadDdsFile{};
    {
      std::lock_guard<std::mutex> lock(mutex);
      entry->heldBytes =
          image.rgba.size() + dds.file.size() + (dds.decoded ? dds.decoded->converted.size() : 0);
      held += entry->heldBytes;
      entry->image = std::move(image);
      entry->ddsFile = std::move(dds);
      entry->decoded = decoded;
      entry->done = true;
    }
    finished.notify_all();
  }
}

TextureDecodeAhead::Entry* TextureDecodeAhead::Claim(std::unique_lock<std::mutex>& lock,
                                                     const std::string& path,
                                                     const ImageLimits& limits, bool dds) {
  const auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
    return e.path == path && e.dds == dds && (dds || e.limits == limits) && !e.taken;
  });
  if (entry == entries.end()) return nullptr;
  entry->taken = true;
  if (!entry->started) {
    entry->started = true;
    return &*entry;  // no worker has it: the caller reads it itself
  }
  finished.wait(lock, [&] { return entry->done; });
  held -= entry->heldBytes;
  return &*entry;
}

template <typename Result, typename ReadHere>
bool TextureDecodeAhead::TakeEntry(const std::string& path, const ImageLimits& limits, bool dds,
                                   Result Entry::*result, Result* out, bool* ok,
                                   ReadHere readHere) {
  std::unique_lock<std::mutex> lock(mutex);
  Entry* entry = Claim(lock, path, limits, dds);
  if (!entry) return false;
  if (!entry->done) {
    // No worker has it: read here rather than waited for.
    lock.unlock();
    *ok = readHere();
    return true;
  }
  *out = std::move(entry->*result);
  *ok = entry->decoded;
  lock.unlock();
  room.notify_all();
  return true;
}

bool TextureDecodeAhead::TakeDds(const std::string& path, ReadDdsFile* file, bool* read) {
  return TakeEntry(path, kImageLimits, true, &Entry::ddsFile, file, read,
                   [&] { return ReadDdsFileAhead(path, file); });
}

bool TextureDecodeAhead::Take(const std::string& path, DecodedImage* image, bool* decoded,
                              const ImageLimits& limits) {
  return TakeEntry(path, limits, false, &Entry::image, image, decoded,
                   [&] { return DecodeImageFile(path, image, limits); });
}

void LoadTextureAndPixels(GpuShaderResourceView** view, const std::string& path,
                          DecodedImage* pixels) {
  *pixels = DecodedImage{};
  if (path.empty() || LastFourLowerCased(path) == ".dds") return LoadTexture(view, nullptr, path);
  *view = nullptr;
  try {
    bool decoded = false;
    if (!resources || !resources->decodeAhead ||
        !resources->decodeAhead->Take(path, pixels, &decoded))
      decoded = DecodeImageFile(path, pixels);
    if (decoded && resources)
      CreateTextureFromDecodedImage(resources->device, *pixels, nullptr, view);
    if (!decoded) *pixels = DecodedImage{};
  } catch (const std::bad_alloc&) {
    *view = nullptr;
    *pixels = DecodedImage{};
  }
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
