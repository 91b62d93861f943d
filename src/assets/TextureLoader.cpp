// Image paths to views: the extension picks the DDS reader or the PNG/JPEG
// reader; the readers' results are not examined, a failure leaves null slots.
#include "assets/TextureLoader.h"

#include <cctype>
#include <new>

#include "assets/ResourceManager.h"

namespace {

std::string LastFourLowerCased(const std::string& path) {
  if (path.size() < 4) return std::string();
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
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
    } else {
      CreateImageTextureFromFile(device, context, path, texture, view, limits);
    }
  } catch (const std::bad_alloc&) {
    // The slots are only filled once everything else has succeeded.
    if (view) *view = nullptr;
    if (texture && !dds) *texture = nullptr;
  }
}

void LoadTexture(GpuShaderResourceView** view, GpuTexture2D** texture, const std::string& path) {
  LoadTextureWith(resources ? resources->device : nullptr, resources ? resources->context : nullptr,
                  view, texture, path);
}
