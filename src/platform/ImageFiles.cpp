// PNG (libpng's simplified reader) and JPEG (libjpeg-turbo) to RGBA8, and
// the textures and views made from them.
#include "platform/ImageFiles.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>

#include "platform/Files.h"

namespace {

// Decodes PNG and JPEG bytes to tightly packed RGBA8, makes textures and views from the pixels,
// and encodes RGBA8 back to PNG. DecodeImage picks the decoder by the leading bytes, and each
// decoder reads the header, checks the sides and estimates the memory needed before it allocates
// the pixel buffer. File and memory input both go through it, and CreateTextureFromDecodedImage
// hands the result to the device. Nothing is kept between calls.
bool FitsSides(uint64_t width, uint64_t height, const ImageLimits& limits) {
  return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide;
}

// Every start-of-scan marker (FF DA) in the file. Entropy-coded data stuffs
// each FF with a 00, so no scan hides from this count; a marker's bytes
// inside another segment only make it larger.
uint64_t CountScanMarkers(const uint8_t* data, size_t size) {
  uint64_t scans = 0;
  // The bound is i + 1 < size rather than i < size - 1, which would wrap round for an empty file.
  for (size_t i = 0; i + 1 < size; ++i) scans += data[i] == 0xFF && data[i + 1] == 0xDA;
  return scans;
}

// Whether a progressive frame marker (SOF2, SOF6, SOF10, SOF14) is in the
// file; counted the same way, so never missed.
bool HasProgressiveFrame(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 1 < size; ++i)
    if (data[i] == 0xFF &&
        (data[i + 1] == 0xC2 || data[i + 1] == 0xC6 || data[i + 1] == 0xCA || data[i + 1] == 0xCE))
      return true;
  return false;
}

// libpng's rows (up to 16-bit RGBA, a few at once) and its largest
// ancillary chunk (PNG_USER_CHUNK_MALLOC_MAX), on top of the pixels.
uint64_t PngDecodeBytes(uint64_t width, uint64_t height) {
  constexpr uint64_t kLargestChunk = 8000000;
  // For 1024 x 1024 this is 4194304 bytes of pixels, 32768 for four rows at 8 bytes a pixel, and
  // the chunk allowance: 12227072 in all.
  return width * height * 4 + 4 * width * 8 + kLargestChunk;
}

// libjpeg-turbo's buffers on top of the pixels: a file of several scans
// (every progressive one) keeps the whole image's DCT coefficients, 128
// bytes a block per component, until its last scan; any file keeps a few
// rows of MCUs per component and a pointer per output row.
uint64_t JpegDecodeBytes(uint64_t width, uint64_t height, int subsampling, int colourspace,
                         bool multiScan) {
  // The range check guards the two table lookups below. An unknown layout is taken as 32 x 32
  // MCUs, the largest JPEG allows, with every component at full resolution, so the estimate errs
  // upwards.
  const bool known = subsampling >= 0 && subsampling < TJ_NUMSAMP;
  const uint64_t mcuWidth = known ? uint64_t(tjMCUWidth[subsampling]) : 32;
  const uint64_t mcuHeight = known ? uint64_t(tjMCUHeight[subsampling]) : 32;
  // Rounded up because a partly covered MCU is still coded whole: 100 x 50 pixels in 16 x 16 MCUs
  // take 7 across and 4 down.
  const uint64_t mcusAcross = (width + mcuWidth - 1) / mcuWidth;
  const uint64_t mcusDown = (height + mcuHeight - 1) / mcuHeight;
  const uint64_t components = colourspace == TJCS_GRAY                               ? 1
                              : colourspace == TJCS_CMYK || colourspace == TJCS_YCCK ? 4
                                                                                     : 3;
  // The first component (and K) at full resolution, the chroma at one block an MCU.
  const uint64_t fullBlocks = mcusAcross * (mcuWidth / 8) * mcusDown * (mcuHeight / 8);
  // Continuing with 100 x 50 at 4:2:0, fullBlocks is 7 * 2 * 4 * 2 = 112 and each chroma component
  // has 28 blocks. Three components give 112 + 2 * 28 = 168 blocks, or 21504 bytes of coefficients
  // when there are several scans.
  const uint64_t chromaBlocks =
      known && subsampling != TJSAMP_444 ? mcusAcross * mcusDown : fullBlocks;
  // Greyscale has one component and counts it as full, so the chroma term below is multiplied by
  // zero.
  const uint64_t fullComponents = components == 4 ? 2 : 1;
  const uint64_t blocks =
      fullComponents * fullBlocks + (components - fullComponents) * chromaBlocks;
  const uint64_t coefficients = multiScan ? blocks * 128 : 0;
  // Four MCU rows for each component, taken at full resolution, plus 8 bytes for each output row's
  // pointer.
  const uint64_t rows = 4 * mcuHeight * mcusAcross * mcuWidth * components + height * 8;
  return width * height * 4 + coefficients + rows;
}

bool IsPng(const uint8_t* data, size_t size) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size test comes first, so memcmp never reads past a shorter file.
  return size >= 8 && std::memcmp(data, signature, 8) == 0;
}

bool IsJpeg(const uint8_t* data, size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodePng(const uint8_t* data, size_t size, DecodedImage* out, const ImageLimits& limits) {
  png_image image;
  // libpng expects a zeroed structure with the version set before the read begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  // The sides are tested first, so the estimate is computed only for dimensions within the limit.
  // Both tests precede the resize, so a small file that declares a huge image is turned away
  // before its pixels are allocated.
  if (!FitsSides(image.width, image.height, limits) ||
      PngDecodeBytes(image.width, image.height) > DecodeBudget(size, limits)) {
    // A read that was begun but not finished still holds libpng's state, so leaving here has to
    // free it.
    png_image_free(&image);
    return false;
  }
  // Asking for RGBA makes libpng convert grey, palette and 16-bit images too, so four bytes a
  // pixel always suffice. The zero row stride passed below means rows without padding.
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

// The header's size, subsampling and colour space, or false.
bool ReadJpegHeader(tjhandle handle, const uint8_t* data, size_t size, int* width, int* height,
                    int* subsampling, int* colourspace) {
  return tjDecompressHeader3(handle, data, static_cast<unsigned long>(size), width, height,
                             subsampling, colourspace) == 0;
}

uint64_t JpegDecodeBytes(const uint8_t* data, size_t size, int width, int height, int subsampling,
                         int colourspace) {
  // A progressive frame counts as multi-scan even if only one scan marker is found, because its
  // coefficients are kept either way.
  const bool multiScan = CountScanMarkers(data, size) > 1 || HasProgressiveFrame(data, size);
  return JpegDecodeBytes(uint64_t(width), uint64_t(height), subsampling, colourspace, multiScan);
}

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out, const ImageLimits& limits) {
  tjhandle handle = tjInitDecompress();
  if (!handle) return false;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  // The order matters: each test relies on the ones before it, and a failure skips the rest. The
  // last one bounds time rather than memory, since every scan can pass over the whole image: 1000
  // x 1000 pixels with 10 markers count as 10000000.
  bool ok =
      ReadJpegHeader(handle, data, size, &width, &height, &subsampling, &colourspace) &&
      FitsSides(uint64_t(width), uint64_t(height), limits) &&
      JpegDecodeBytes(data, size, width, height, subsampling, colourspace) <=
          DecodeBudget(size, limits) &&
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
  // Destroyed on success and failure alike, but only after tjGetErrorCode has read the handle.
  tjDestroy(handle);
  // The pixel buffer may already be resized or partly filled here; DecodeImage empties it.
  if (!ok) return false;
  out->width = uint32_t(width);
  out->height = uint32_t(height);
  return true;
}
}  // namespace

// The smaller limit wins for small files, so the small-file allowance can never exceed the general
// one. A file of exactly kSmallImageFileBytes gets the general limit.
uint64_t DecodeBudget(uint64_t fileBytes, const ImageLimits& limits) {
  return fileBytes < kSmallImageFileBytes
             ? std::min(limits.maxSmallFileDecodeBytes, limits.maxDecodeBytes)
             : limits.maxDecodeBytes;
}

// Estimates from the header alone, with the same formulas the decoders test against their budget,
// and applies no limits itself. Returns 0 for null, unrecognised data or an unreadable header.
uint64_t DecodeBytes(const uint8_t* data, size_t size) {
  if (data && IsPng(data, size)) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return 0;
    const uint64_t bytes = PngDecodeBytes(image.width, image.height);
    png_image_free(&image);
    return bytes;
  }
  if (!data || !IsJpeg(data, size)) return 0;
  tjhandle handle = tjInitDecompress();
  if (!handle) return 0;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  const bool read = ReadJpegHeader(handle, data, size, &width, &height, &subsampling, &colourspace);
  tjDestroy(handle);
  return read ? JpegDecodeBytes(data, size, width, height, subsampling, colourspace) : 0;
}

bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* out, const ImageLimits& limits) {
  *out = DecodedImage{};
  bool ok = false;
  if (data && IsPng(data, size))
    ok = DecodePng(data, size, out, limits);
  else if (data && IsJpeg(data, size))
    ok = DecodeJpeg(data, size, out, limits);
  // Drops whatever a failed decoder left behind, so false always comes with an empty image.
  if (!ok) *out = DecodedImage{};
  return ok;
}

bool CreateImageTextureFromMemory(GpuDevice* device, const uint8_t* data, size_t size,
                                  GpuTexture2D** texture, GpuShaderResourceView** view,
                                  const ImageLimits& limits) {
  // Cleared before any early return, so a caller never sees an old pointer after a failure.
  ClearTextureSlots(texture, view);
  if (!device || (!texture && !view)) return false;
  DecodedImage image;
  if (!DecodeImage(data, size, &image, limits)) return false;
  return CreateTextureFromDecodedImage(device, image, texture, view);
}

bool DecodeImageFile(const std::string& path, DecodedImage* out, const ImageLimits& limits) {
  *out = DecodedImage{};
  std::vector<uint8_t> bytes;
  // An empty file may give a null data pointer, which DecodeImage rejects.
  return ReadFileBytes(path, &bytes) && DecodeImage(bytes.data(), bytes.size(), out, limits);
}

bool CreateTextureFromDecodedImage(GpuDevice* device, const DecodedImage& image,
                                   GpuTexture2D** texture, GpuShaderResourceView** view) {
  ClearTextureSlots(texture, view);
  // The device will read height rows of width * 4 bytes, so the buffer must hold exactly that: 16
  // bytes for 2 x 2.
  if (!device || (!texture && !view) || image.rgba.size() != size_t(image.width) * image.height * 4)
    return false;
  Texture2DDesc desc;
  desc.width = image.width;
  desc.height = image.height;
  desc.format = Format::R8G8B8A8_UNorm;
  desc.bindFlags = BindFlag::ShaderResource;
  // One entry is enough because the description keeps its defaults of one mip level and one array
  // slice.
  const SubresourceData initial{image.rgba.data(), image.width * 4, image.width * image.height * 4};
  return CreateTextureWithView(device, desc, &initial, texture, view);
}

bool CreateImageTextureFromFile(GpuDevice* device, GpuContext*, const std::string& path,
                                GpuTexture2D** texture, GpuShaderResourceView** view,
                                const ImageLimits& limits) {
  // Needed here as well, since a failed read returns before CreateImageTextureFromMemory can clear
  // them.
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
  // This libpng macro takes image and size by name and adds the address-of itself. It sets size to
  // the bytes the encoded file needs.
  if (!png_image_write_get_memory_size(image, size, 0, rgba.data(), 0, nullptr)) return false;
  png->resize(size);
  if (!png_image_write_to_memory(&image, png->data(), &size, 0, rgba.data(), 0, nullptr)) {
    png->clear();
    return false;
  }
  // The write stores the actual length in size, so the string is cut to what was written.
  png->resize(size);
  return true;
}

void ClearTextureSlots(GpuTexture2D** texture, GpuShaderResourceView** view) {
  if (texture) *texture = nullptr;
  if (view) *view = nullptr;
}

// Expects a non-null device and leaves both slots untouched on failure, so callers clear them
// first. Either slot may be null.
bool CreateTextureWithView(GpuDevice* device, const Texture2DDesc& desc,
                           const SubresourceData* initial, GpuTexture2D** texture,
                           GpuShaderResourceView** view) {
  GpuTexture2D* created = nullptr;
  if (!device->CreateTexture2D(desc, initial, &created)) return false;
  GpuShaderResourceView* made = nullptr;
  if (view && !device->CreateShaderResourceView(created, &made)) {
    // Without its view the texture is of no use to the caller, so the creation reference is
    // dropped.
    created->Release();
    return false;
  }
  if (view) *view = made;
  // The creation reference passes to the caller if a texture was asked for. Otherwise it is
  // released, and the view's own reference keeps the texture alive.
  if (texture)
    *texture = created;
  else
    created->Release();
  return true;
}
