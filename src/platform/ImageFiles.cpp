// PNG (libpng's simplified reader) and JPEG (libjpeg-turbo) to RGBA8, and
// the textures and views made from them.
#include "platform/ImageFiles.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstring>

#include "platform/Files.h"

namespace {

bool FitsLimits(uint64_t width, uint64_t height, const ImageLimits& limits) {
  return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide &&
         width * height * 4 <= limits.maxBytes;
}

// Every start-of-scan marker (FF DA) in the file. Entropy-coded data stuffs
// each FF with a 00, so no scan hides from this count; a marker's bytes
// inside another segment only make it larger.
uint64_t CountScanMarkers(const uint8_t* data, size_t size) {
  uint64_t scans = 0;
  for (size_t i = 0; i + 1 < size; ++i) scans += data[i] == 0xFF && data[i + 1] == 0xDA;
  return scans;
}

bool IsPng(const uint8_t* data, size_t size) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= 8 && std::memcmp(data, signature, 8) == 0;
}

bool IsJpeg(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodePng(const uint8_t* data, size_t size, DecodedImage* out, const ImageLimits& limits) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (!FitsLimits(image.width, image.height, limits)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  out->rgba.resize(size_t(image.width) * image.height * 4);
  if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out->width = image.width;
  out->height = image.height;
  return true;
}

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out, const ImageLimits& limits) {
  tjhandle handle = tjInitDecompress();
  if (!handle) return false;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  bool ok =
      tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), &width, &height,
                          &subsampling, &colourspace) == 0 &&
      FitsLimits(uint64_t(width), uint64_t(height), limits) &&
      uint64_t(width) * uint64_t(height) * CountScanMarkers(data, size) <= limits.maxJpegScanPixels;
  if (ok) {
    out->rgba.resize(size_t(width) * height * 4);
    // NOTE: a warning (e.g. a truncated scan) still yields a whole image;
    // only fatal errors reject the file. The library's own scan limit (500)
    // stays on behind the scan budget above.
    const int result =
        tjDecompress2(handle, data, static_cast<unsigned long>(size), out->rgba.data(), width, 0,
                      height, TJPF_RGBA, TJFLAG_LIMITSCANS);
    ok = result == 0 || tjGetErrorCode(handle) == TJERR_WARNING;
  }
  tjDestroy(handle);
  if (!ok) return false;
  out->width = uint32_t(width);
  out->height = uint32_t(height);
  return true;
}
}  // namespace

bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* out, const ImageLimits& limits) {
  *out = DecodedImage{};
  bool ok = false;
  if (data && IsPng(data, size))
    ok = DecodePng(data, size, out, limits);
  else if (data && IsJpeg(data, size))
    ok = DecodeJpeg(data, size, out, limits);
  if (!ok) *out = DecodedImage{};
  return ok;
}

bool CreateImageTextureFromMemory(GpuDevice* device, const uint8_t* data, size_t size,
                                  GpuTexture2D** texture, GpuShaderResourceView** view,
                                  const ImageLimits& limits) {
  ClearTextureSlots(texture, view);
  if (!device || (!texture && !view)) return false;
  DecodedImage image;
  if (!DecodeImage(data, size, &image, limits)) return false;
  return CreateTextureFromDecodedImage(device, image, texture, view);
}

bool DecodeImageFile(const std::string& path, DecodedImage* out, const ImageLimits& limits) {
  *out = DecodedImage{};
  std::vector<uint8_t> bytes;
  return ReadFileBytes(path, &bytes) && DecodeImage(bytes.data(), bytes.size(), out, limits);
}

bool CreateTextureFromDecodedImage(GpuDevice* device, const DecodedImage& image,
                                   GpuTexture2D** texture, GpuShaderResourceView** view) {
  ClearTextureSlots(texture, view);
  if (!device || (!texture && !view) || image.rgba.size() != size_t(image.width) * image.height * 4)
    return false;
  Texture2DDesc desc;
  desc.width = image.width;
  desc.height = image.height;
  desc.format = Format::R8G8B8A8_UNorm;
  desc.bindFlags = BindFlag::ShaderResource;
  const SubresourceData initial{image.rgba.data(), image.width * 4, image.width * image.height * 4};
  return CreateTextureWithView(device, desc, &initial, texture, view);
}

bool CreateImageTextureFromFile(GpuDevice* device, GpuContext*, const std::string& path,
                                GpuTexture2D** texture, GpuShaderResourceView** view,
                                const ImageLimits& limits) {
  ClearTextureSlots(texture, view);
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes)) return false;
  return CreateImageTextureFromMemory(device, bytes.data(), bytes.size(), texture, view, limits);
}

bool EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba,
               std::string* png) {
  png->clear();
  if (width == 0 || height == 0 || rgba.size() != size_t(width) * height * 4) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr)) return false;
  png->resize(size);
  if (!png_image_write_to_memory(&image, png->data(), &size, 0, rgba.data(), 0, nullptr)) {
    png->clear();
    return false;
  }
  png->resize(size);
  return true;
}

void ClearTextureSlots(GpuTexture2D** texture, GpuShaderResourceView** view) {
  if (texture) *texture = nullptr;
  if (view) *view = nullptr;
}

bool CreateTextureWithView(GpuDevice* device, const Texture2DDesc& desc,
                           const SubresourceData* initial, GpuTexture2D** texture,
                           GpuShaderResourceView** view) {
  GpuTexture2D* created = nullptr;
  if (!device->CreateTexture2D(desc, initial, &created)) return false;
  GpuShaderResourceView* made = nullptr;
  if (view && !device->CreateShaderResourceView(created, &made)) {
    created->Release();
    return false;
  }
  if (view) *view = made;
  if (texture)
    *texture = created;
  else
    created->Release();
  return true;
}
