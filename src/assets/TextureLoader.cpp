// Image paths to views: the extension picks the DDS reader or the PNG/JPEG
// reader; the readers' results are not examined, a failure leaves null slots.
#include "assets/TextureLoader.h"

#include <cctype>

#include "assets/ResourceManager.h"
#include "platform/ImageFiles.h"

namespace {

std::string LastFourLowerCased(const std::string& path) {
  if (path.size() < 4) return std::string();
  std::string extension = path.substr(path.size() - 4);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

void LoadTextureWith(GpuDevice* device, GpuContext* context, GpuShaderResourceView** view,
                     GpuTexture2D** texture, const std::string& path) {
  if (path.empty()) return;
  if (LastFourLowerCased(path) == ".dds") {
    if (view) *view = nullptr;
    if (device && view) CreateDdsTextureFromFile(device, path, nullptr, view);
    return;
  }
  CreateImageTextureFromFile(device, context, path, texture, view);
}

void LoadTexture(GpuShaderResourceView** view, GpuTexture2D** texture, const std::string& path) {
  LoadTextureWith(resources ? resources->device : nullptr, resources ? resources->context : nullptr,
                  view, texture, path);
}
