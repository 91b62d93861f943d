// DDS header validation, subresource layout, the CPU decoder of the three
// block-compressed formats (used when the GL driver lacks S3TC) and the
// textures made of what is read.
#include "assets/DdsReader.h"

#include <algorithm>
#include <cstring>

#include "platform/Files.h"
#include "platform/ImageFiles.h"

namespace {

// Reads DDS bytes into a DdsImage and makes GPU textures of it. ReadDds checks the headers and
// sizes, then lists one subresource per face and mip, pointing into the caller's bytes, or into
// image->converted when texels had to be reordered. DecodeBlockCompressed replaces
// block-compressed subresources with RGBA8 ones for devices that cannot take the original. The
// file and memory loaders do all of this in one call, while ReadDdsFileAhead does the work that
// needs no device and CreateDdsTextureFromRead finishes it later. Source bytes must outlive an
// image that points into them.
constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr uint32_t kDx10HeaderSize = 20;

constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfFourCC = 0x4;
constexpr uint32_t kPfRgb = 0x40;

constexpr uint32_t kCaps2Cubemap = 0x200;
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;

constexpr uint32_t kDx10Texture2D = 3;
constexpr uint32_t kDx10MiscTextureCube = 0x4;

constexpr uint32_t FourCC(char a, char b, char c, char d) {
  // Going through uint8_t keeps a negative char from spreading its sign bits over the other three
  // bytes.
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// Built byte by byte, so it works at any alignment and gives the file's little-endian value on any
// host.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The fields of the 124-byte header the reader uses (offsets after the magic).
struct Header {
  uint32_t size, flags, height, width, mipMapCount, caps2;
  uint32_t pfSize, pfFlags, pfFourCC, pfBitCount, pfMasks[4];
};

// Reads up to byte 112 of the header without a check of its own; the caller must have made sure
// that all 124 bytes are there.
Header ParseHeader(const uint8_t* h) {
  Header header{};
  header.size = ReadU32(h + 0);
  header.flags = ReadU32(h + 4);
  header.height = ReadU32(h + 8);
  header.width = ReadU32(h + 12);
  header.mipMapCount = ReadU32(h + 24);
  header.pfSize = ReadU32(h + 72);
  header.pfFlags = ReadU32(h + 76);
  header.pfFourCC = ReadU32(h + 80);
  header.pfBitCount = ReadU32(h + 84);
  for (int i = 0; i < 4; ++i) header.pfMasks[i] = ReadU32(h + 88 + 4 * i);
  header.caps2 = ReadU32(h + 108);
  return header;
}

// Byte position (0-3) of a one-byte channel mask, -1 when it is not one.
int MaskByte(uint32_t mask) {
  // A mask of 0x00FF0000 gives 2. An empty mask, or one that is not a whole byte such as the 5-bit
  // 0xF800, gives -1.
  for (int i = 0; i < 4; ++i)
    if (mask == 0xFFu << (8 * i)) return i;
  return -1;
}

// Where R, G, B and A sit in each 32-bit texel; A is -1 for opaque formats.
struct ChannelBytes {
  int r, g, b, a;
};

// Accepts any order of whole-byte channels: masks 0x00FF0000, 0x0000FF00 and 0x000000FF for R, G
// and B give bytes 2, 1 and 0. An alpha mask that is not a whole byte is treated as no alpha, so
// the texture becomes opaque.
bool MaskedChannels(const Header& header, ChannelBytes* out) {
  if (header.pfBitCount != 32) return false;
  out->r = MaskByte(header.pfMasks[0]);
  out->g = MaskByte(header.pfMasks[1]);
  out->b = MaskByte(header.pfMasks[2]);
  out->a = (header.pfFlags & kPfAlphaPixels) ? MaskByte(header.pfMasks[3]) : -1;
  if (out->r < 0 || out->g < 0 || out->b < 0) return false;
  // Two colours read from the same byte would mean a broken header, so the masks must be distinct.
  if (out->r == out->g || out->r == out->b || out->g == out->b) return false;
  if (out->a >= 0 && (out->a == out->r || out->a == out->g || out->a == out->b)) return false;
  return true;
}

Format FormatFromFourCC(uint32_t fourCC) {
  if (fourCC == FourCC('D', 'X', 'T', '1')) return Format::BC1_UNorm;
  if (fourCC == FourCC('D', 'X', 'T', '3')) return Format::BC2_UNorm;
  if (fourCC == FourCC('D', 'X', 'T', '5')) return Format::BC3_UNorm;
  return Format::Unknown;
}

Format FormatFromDxgi(uint32_t dxgi, ChannelBytes* channels, bool* masked) {
  *masked = false;
  // These are DXGI_FORMAT numbers. Formats outside the list, the sRGB variants among them, come
  // back Unknown, and ReadDds refuses them.
  switch (dxgi) {
    case 28:
      return Format::R8G8B8A8_UNorm;
    case 71:
      return Format::BC1_UNorm;
    case 74:
      return Format::BC2_UNorm;
    case 77:
      return Format::BC3_UNorm;
    case 87:
      return Format::B8G8R8A8_UNorm;
    case 88:  // B8G8R8X8: converted so that alpha reads as opaque
      *channels = {2, 1, 0, -1};
      *masked = true;
      return Format::R8G8B8A8_UNorm;
    default:
      return Format::Unknown;
  }
}

// Counts the halvings of the longer side down to 1, plus the full-size level: 256 by 64 takes
// eight halvings and so allows 9 levels.
uint32_t MaxMipLevels(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t side = std::max(width, height); side > 1; side >>= 1) ++levels;
  return levels;
}

uint64_t SubresourceBytes(Format format, uint32_t width, uint32_t height) {
  return FormatRowBytes(format, width) * FormatRowCount(format, height);
}

// Rewrites masked 32-bit texels as RGBA8 into image->converted.
void ConvertMasked(const uint8_t* pixels, uint64_t bytes, const ChannelBytes& c, DdsImage* image) {
  image->converted.resize(size_t(bytes));
  uint8_t* out = image->converted.data();
  for (uint64_t i = 0; i < bytes; i += 4) {
    const uint8_t* texel = pixels + i;
    out[i + 0] = texel[c.r];
    out[i + 1] = texel[c.g];
    out[i + 2] = texel[c.b];
    out[i + 3] = c.a >= 0 ? texel[c.a] : 255;
  }
}

void Expand565(uint16_t c, uint8_t out[3]) {
  const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  // The top bits are repeated in the low ones so that the range reaches both ends: 31 becomes 248
  // | 7 = 255, where a bare shift would stop at 248.
  out[0] = uint8_t(r << 3 | r >> 2);
  out[1] = uint8_t(g << 2 | g >> 4);
  out[2] = uint8_t(b << 3 | b >> 2);
}

// The colour half of every BC format; alpha is written only for BC1.
void DecodeColourBlock(const uint8_t* block, bool bc1, uint8_t rgba[64]) {
  const uint16_t c0 = uint16_t(block[0] | block[1] << 8);
  const uint16_t c1 = uint16_t(block[2] | block[3] << 8);
  uint8_t palette[4][4];
  Expand565(c0, palette[0]);
  Expand565(c1, palette[1]);
  palette[0][3] = palette[1][3] = 255;
  // In BC1 the order of the two stored colours selects the mode: c0 above c1 means four opaque
  // colours, otherwise three and a transparent black. BC2 and BC3 always use four, whatever the
  // order.
  const bool fourColours = !bc1 || c0 > c1;
  for (int ch = 0; ch < 3; ++ch) {
    const int a = palette[0][ch], b = palette[1][ch];
    if (fourColours) {
      // The added 1 rounds to nearest: between 255 and 0 the two steps are 511 / 3 = 170 and 256 /
      // 3 = 85.
      palette[2][ch] = uint8_t((2 * a + b + 1) / 3);
      palette[3][ch] = uint8_t((a + 2 * b + 1) / 3);
    } else {
      palette[2][ch] = uint8_t((a + b + 1) / 2);
      palette[3][ch] = 0;
    }
  }
  palette[2][3] = 255;
  palette[3][3] = fourColours ? 255 : 0;
  const uint32_t indices = ReadU32(block + 4);
  for (int i = 0; i < 16; ++i) {
    const uint8_t* colour = palette[(indices >> (2 * i)) & 3];
    // Copying three bytes for BC2 and BC3 leaves the alpha byte to the alpha decoder; copying four
    // would put the palette's alpha there.
    std::memcpy(rgba + 4 * i, colour, bc1 ? 4 : 3);
  }
}

void DecodeExplicitAlpha(const uint8_t* block, uint8_t rgba[64]) {
  for (int i = 0; i < 16; ++i) {
    // Two texels share a byte, the earlier one in the low half. Multiplying by 17 spreads 0 to 15
    // over 0 to 255, so 8 becomes 136.
    const uint32_t nibble = (block[i / 2] >> (4 * (i % 2))) & 15;
    rgba[4 * i + 3] = uint8_t(nibble * 17);
  }
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint8_t rgba[64]) {
  const int a0 = block[0], a1 = block[1];
  int palette[8] = {a0, a1};
  // The order of the end values selects the mode here too. With 255 and 0 there are six steps
  // between, the first (6 * 255 + 3) / 7 = 219. With 0 and 255 there are four, the first (255 + 2)
  // / 5 = 51, and the last two entries are fixed at 0 and 255.
  if (a0 > a1) {
    for (int i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (int i = 1; i < 5; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
    palette[6] = 0;
    palette[7] = 255;
  }
  uint64_t bits = 0;
  // Sixteen 3-bit indices fill exactly these 48 bits and cross byte borders, so they are gathered
  // into one integer before being split.
  for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) rgba[4 * i + 3] = uint8_t(palette[(bits >> (3 * i)) & 7]);
}

}  // namespace

void DecodeBlock(Format format, const uint8_t* block, uint8_t rgba[64]) {
  switch (format) {
    case Format::BC1_UNorm:
      DecodeColourBlock(block, true, rgba);
      break;
    case Format::BC2_UNorm:
      // The 16-byte block holds its alpha in the first 8 bytes and its colours in the last 8.
      DecodeColourBlock(block + 8, false, rgba);
      DecodeExplicitAlpha(block, rgba);
      break;
    case Format::BC3_UNorm:
      DecodeColourBlock(block + 8, false, rgba);
      DecodeInterpolatedAlpha(block, rgba);
      break;
    default:
      std::memset(rgba, 0, 64);
  }
}

bool ReadDds(const uint8_t* data, size_t size, DdsImage* out) {
  *out = DdsImage{};
  // The size test comes first, since the magic and the header are read straight from the buffer.
  if (!data || size < 4 + kHeaderSize || ReadU32(data) != kMagic) return false;
  const Header header = ParseHeader(data + 4);
  if (header.size != kHeaderSize || header.pfSize != kPixelFormatSize) return false;
  if (header.caps2 & kCaps2Volume) return false;

  uint64_t offset = 4 + kHeaderSize;
  bool cube = (header.caps2 & kCaps2Cubemap) != 0;
  // A cube map stored with some of its faces missing is refused, because the layout below counts
  // on six.
  if (cube && (header.caps2 & kCaps2AllFaces) != kCaps2AllFaces) return false;

  Format format = Format::Unknown;
  ChannelBytes channels{};
  bool masked = false;
  if ((header.pfFlags & kPfFourCC) && header.pfFourCC == FourCC('D', 'X', '1', '0')) {
    // The DX10 header follows the first one and needs its own length check before its fields are
    // read; the pixels then start 20 bytes later.
    if (size < offset + kDx10HeaderSize) return false;
    const uint8_t* dx10 = data + offset;
    offset += kDx10HeaderSize;
    format = FormatFromDxgi(ReadU32(dx10), &channels, &masked);
    // Only a single 2D texture is taken. A cube map also carries an array size of 1 here, its six
    // faces being implied by the misc flag.
    if (ReadU32(dx10 + 4) != kDx10Texture2D || ReadU32(dx10 + 12) != 1) return false;
    if (ReadU32(dx10 + 8) & kDx10MiscTextureCube) cube = true;
  } else if (header.pfFlags & kPfFourCC) {
    format = FormatFromFourCC(header.pfFourCC);
  } else if ((header.pfFlags & kPfRgb) && MaskedChannels(header, &channels)) {
    format = Format::R8G8B8A8_UNorm;
    masked = true;
  }
  if (format == Format::Unknown) return false;

  const uint32_t width = header.width, height = header.height;
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
  if (cube && width != height) return false;
  const uint32_t faces = cube ? 6 : 1;
  // Limits the top level of every face at four bytes a texel, the size after decoding, so a small
  // compressed file cannot ask for a huge decode. The 64-bit start keeps the product from
  // wrapping.
  if (uint64_t(width) * height * 4 * faces > kMaxImageBytes) return false;
  // A count of zero means the file names no mips, so it is taken as the one full-size level.
  const uint32_t mips = std::max<uint32_t>(header.mipMapCount, 1);
  // Besides refusing impossible chains, this keeps the shifts by mip below the width of the
  // integer.
  if (mips > MaxMipLevels(width, height)) return false;

  uint64_t total = 0;
  for (uint32_t mip = 0; mip < mips; ++mip)
    total += SubresourceBytes(format, std::max(1u, width >> mip), std::max(1u, height >> mip));
  total *= faces;
  // offset never exceeds size at this point, so the subtraction cannot wrap. Extra bytes after the
  // pixels are allowed. This is the last refusal, so out is still empty whenever false is
  // returned.
  if (total > size - offset) return false;

  out->width = width;
  out->height = height;
  out->mipLevels = mips;
  out->faces = faces;
  out->format = format;
  const uint8_t* pixels = data + offset;
  if (masked) {
    ConvertMasked(pixels, total, channels, out);
    pixels = out->converted.data();
  }
  uint64_t at = 0;
  // Mips run inside faces, as the file stores them, so an entry's index is face * mips + mip;
  // DecodeBlockCompressed recovers the mip from that.
  for (uint32_t face = 0; face < faces; ++face) {
    for (uint32_t mip = 0; mip < mips; ++mip) {
      // A side stops at 1 while the other goes on shrinking: mip 7 of 256 by 64 is 2 by 1.
      const uint32_t w = std::max(1u, width >> mip), h = std::max(1u, height >> mip);
      const uint64_t rowBytes = FormatRowBytes(format, w);
      const uint64_t bytes = SubresourceBytes(format, w, h);
      out->subresources.push_back({pixels + at, uint32_t(rowBytes), uint32_t(bytes)});
      at += bytes;
    }
  }
  return true;
}

void DecodeBlockCompressed(DdsImage* image) {
  if (!IsBlockCompressed(image->format)) return;
  const Format format = image->format;
  uint64_t total = 0;
  for (uint32_t mip = 0; mip < image->mipLevels; ++mip)
    total += uint64_t(std::max(1u, image->width >> mip)) * std::max(1u, image->height >> mip) * 4;
  // Sized once for all faces and mips and never grown, so the pointers taken into it below stay
  // good.
  std::vector<uint8_t> decoded(size_t(total * image->faces));
  std::vector<SubresourceData> subresources;
  const size_t blockBytes = format == Format::BC1_UNorm ? 8 : 16;
  uint8_t* at = decoded.data();
  for (size_t s = 0; s < image->subresources.size(); ++s) {
    const uint32_t mip = uint32_t(s % image->mipLevels);
    const uint32_t w = std::max(1u, image->width >> mip), h = std::max(1u, image->height >> mip);
    const uint8_t* source = static_cast<const uint8_t*>(image->subresources[s].sysMem);
    const uint32_t sourcePitch = image->subresources[s].sysMemPitch;
    for (uint32_t by = 0; by < (h + 3) / 4; ++by) {
      for (uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
        uint8_t block[64];
        DecodeBlock(format, source + size_t(by) * sourcePitch + bx * blockBytes, block);
        // A block always decodes to 4 by 4 texels, but a level need not be a multiple of four: a 5
        // by 5 level has 2 by 2 blocks, and the last ones give only their first column or row.
        // Without these limits the copy would run into the next row or level.
        for (uint32_t y = 0; y < 4 && by * 4 + y < h; ++y)
          for (uint32_t x = 0; x < 4 && bx * 4 + x < w; ++x)
            std::memcpy(at + (size_t(by * 4 + y) * w + bx * 4 + x) * 4, block + (y * 4 + x) * 4, 4);
      }
    }
    subresources.push_back({at, w * 4, w * h * 4});
    at += size_t(w) * h * 4;
  }
  // Moving the vector hands over its buffer, so the new subresources still point at the decoded
  // texels; a copy would leave them dangling.
  image->converted = std::move(decoded);
  image->subresources = std::move(subresources);
  image->format = Format::R8G8B8A8_UNorm;
}

namespace {

bool CreateDdsTexture(GpuDevice* device, const DdsImage& image, GpuTexture2D** texture,
                      GpuShaderResourceView** view) {
  // Asked again even after decoding, since the device has to take the RGBA8 result as well.
  if (!device->SupportsFormat(image.format)) return false;
  Texture2DDesc desc;
  desc.width = image.width;
  desc.height = image.height;
  desc.mipLevels = image.mipLevels;
  desc.arraySize = image.faces;
  desc.format = image.format;
  desc.bindFlags = BindFlag::ShaderResource;
  desc.miscFlags = image.faces == 6 ? MiscFlag::TextureCube : 0;
  return CreateTextureWithView(device, desc, image.subresources.data(), texture, view);
}

}  // namespace

bool CreateDdsTextureFromFile(GpuDevice* device, const std::string& path, GpuTexture2D** texture,
                              GpuShaderResourceView** view) {
  // The slots are cleared before anything can fail, so a missing file does not leave an old
  // pointer in them.
  ClearTextureSlots(texture, view);
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, &bytes)) return false;
  return CreateDdsTextureFromMemory(device, bytes.data(), bytes.size(), texture, view);
}

bool CreateDdsTextureFromMemory(GpuDevice* device, const uint8_t* data, size_t size,
                                GpuTexture2D** texture, GpuShaderResourceView** view) {
  ClearTextureSlots(texture, view);
  // Either output may be null, but not both, as there would be nowhere to put the result.
  if (!device || (!texture && !view)) return false;
  DdsImage image;
  if (!ReadDds(data, size, &image)) return false;
  // Decoding leaves formats that are not block-compressed untouched, so an unsupported one of
  // those fails in CreateDdsTexture.
  if (!device->SupportsFormat(image.format)) DecodeBlockCompressed(&image);
  return CreateDdsTexture(device, image, texture, view);
}

bool ReadDdsFileAhead(const std::string& path, ReadDdsFile* out) {
  *out = ReadDdsFile{};
  auto stored = std::make_unique<DdsImage>();
  if (!ReadFileBytes(path, &out->file) ||
      !ReadDds(out->file.data(), out->file.size(), stored.get()))
    return false;
  // Block-compressed subresources point into the file alone, so a copy of
  // the image may be decoded apart.
  if (IsBlockCompressed(stored->format)) {
    // No device is asked here, so it is not yet known which form will be needed; both are kept and
    // CreateDdsTextureFromRead chooses.
    out->decoded = std::make_unique<DdsImage>(*stored);
    DecodeBlockCompressed(out->decoded.get());
  }
  // Set only on success, so a null stored marks a failed read. Its pixels may point into
  // out->file, whose buffer must stay as it is until the texture has been made.
  out->stored = std::move(stored);
  return true;
}

bool CreateDdsTextureFromRead(GpuDevice* device, const ReadDdsFile& read, GpuTexture2D** texture,
                              GpuShaderResourceView** view) {
  ClearTextureSlots(texture, view);
  if (!device || (!texture && !view) || !read.stored) return false;
  // decoded is null for formats that were not block-compressed; those go on as stored, and
  // CreateDdsTexture refuses them if the device cannot take them.
  const bool decode = !device->SupportsFormat(read.stored->format) && read.decoded;
  return CreateDdsTexture(device, decode ? *read.decoded : *read.stored, texture, view);
}
