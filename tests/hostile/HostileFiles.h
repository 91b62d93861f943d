// Small files that make a reader do far more than their size suggests, and
// the process limits that turn such a slip into a test failure instead of a
// machine out of memory.
#pragma once

#include <sys/resource.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimits = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceLimits = false;
#else
constexpr bool kAddressSpaceLimits = true;
#endif
#else
constexpr bool kAddressSpaceLimits = true;
#endif

// Caps the address space of the test process while it lives, so an
// allocation the budgets should have refused fails at once (bad_alloc)
// rather than growing the process.
// NOTE: AddressSanitizer maps its shadow memory up front and dies instead of
// failing an allocation it cannot map, so under it the limit is not set
// (kAddressSpaceLimits is false) and the cases only check the outcome.
class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(uint64_t bytesAboveNow) {
    getrlimit(RLIMIT_AS, &previous);
    if (!kAddressSpaceLimits) return;
    rlimit limit = previous;
    limit.rlim_cur = rlim_t(CurrentAddressSpace() + bytesAboveNow);
    if (previous.rlim_cur == RLIM_INFINITY || limit.rlim_cur < previous.rlim_cur)
      setrlimit(RLIMIT_AS, &limit);
  }
  ~AddressSpaceLimit() {
    if (kAddressSpaceLimits) setrlimit(RLIMIT_AS, &previous);
  }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  static uint64_t CurrentAddressSpace() {
    uint64_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    return pages * 4096;
  }
  rlimit previous{};
};

inline void AppendBigEndian32(std::vector<uint8_t>* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

inline uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline void AppendPngChunk(std::vector<uint8_t>* out, const char* type,
                           const std::vector<uint8_t>& data) {
  AppendBigEndian32(out, uint32_t(data.size()));
  const size_t typeAt = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  AppendBigEndian32(out, Crc32(out->data() + typeAt, out->size() - typeAt));
}

// A PNG of a few dozen bytes whose header declares width x height RGBA
// pixels; its image data is one empty block, so it never decodes.
inline std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  AppendBigEndian32(&header, width);
  AppendBigEndian32(&header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  AppendPngChunk(&png, "IHDR", header);
  AppendPngChunk(&png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
  AppendPngChunk(&png, "IEND", {});
  return png;
}

// A real width x height RGBA PNG, every pixel black and opaque, compressed
// as far as zlib goes: 8192 x 8192 takes about 84 KB.
inline std::vector<uint8_t> BlackPng(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  AppendBigEndian32(&header, width);
  AppendBigEndian32(&header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  AppendPngChunk(&png, "IHDR", header);

  std::vector<uint8_t> row(1 + size_t(width) * 4, 0);  // filter byte, then pixels
  for (size_t i = 4; i < row.size(); i += 4) row[i] = 255;
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  std::vector<uint8_t> compressed;
  uint8_t chunk[1 << 16];
  for (uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    stream.next_in = last ? nullptr : row.data();
    stream.avail_in = last ? 0 : uInt(row.size());
    do {
      stream.next_out = chunk;
      stream.avail_out = sizeof chunk;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.insert(compressed.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  AppendPngChunk(&png, "IDAT", compressed);
  AppendPngChunk(&png, "IEND", {});
  return png;
}

// A JPEG of a 16 x 16 picture whose frame header is rewritten to side x side
// and whose last scan is repeated until the file holds `scans` scans: a few
// kilobytes that ask the decoder for scans passes over the whole declared
// image. Progressive unless asked otherwise (then one baseline scan); comment
// segments after the start pad the file to at least padTo bytes. Empty when
// the encoder fails.
inline std::vector<uint8_t> ScanBombJpeg(uint16_t side, int scans, bool progressive = true,
                                         size_t padTo = 0) {
  std::vector<uint8_t> pixels(16 * 16 * 3);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 7);
  tjhandle handle = tjInitCompress();
  unsigned char* encoded = nullptr;
  unsigned long size = 0;
  const int result = tjCompress2(handle, pixels.data(), 16, 0, 16, TJPF_RGB, &encoded, &size,
                                 TJSAMP_444, 90, progressive ? TJFLAG_PROGRESSIVE : 0);
  std::vector<uint8_t> jpeg;
  if (result == 0) jpeg.assign(encoded, encoded + size);
  tjFree(encoded);
  tjDestroy(handle);
  if (jpeg.size() < 4) return {};

  size_t lastScan = 0;
  int found = 0;
  const uint8_t frame = progressive ? 0xC2 : 0xC0;
  for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF) continue;
    if (jpeg[i + 1] == frame) {  // precision, height, width
      jpeg[i + 5] = uint8_t(side >> 8), jpeg[i + 6] = uint8_t(side);
      jpeg[i + 7] = uint8_t(side >> 8), jpeg[i + 8] = uint8_t(side);
    } else if (jpeg[i + 1] == 0xDA) {
      lastScan = i;
      ++found;
    }
  }
  if (found == 0) return {};
  const std::vector<uint8_t> scan(jpeg.begin() + long(lastScan), jpeg.end() - 2);  // up to EOI
  jpeg.resize(jpeg.size() - 2);
  for (; found < scans; ++found) jpeg.insert(jpeg.end(), scan.begin(), scan.end());
  jpeg.push_back(0xFF);
  jpeg.push_back(0xD9);
  while (jpeg.size() < padTo) {
    std::vector<uint8_t> comment(2 + 0xFFFF, ' ');  // the longest segment
    comment[0] = 0xFF, comment[1] = 0xFE, comment[2] = 0xFF, comment[3] = 0xFF;
    jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
  }
  return jpeg;
}

// PNG bytes with an ancillary chunk of no meaning in front of the end, so
// the file is at least padTo bytes; libpng skips such a chunk.
inline std::vector<uint8_t> PaddedPng(std::vector<uint8_t> png, size_t padTo) {
  if (png.size() >= padTo || png.size() < 12) return png;
  std::vector<uint8_t> tail(png.end() - 12, png.end());  // IEND
  png.resize(png.size() - 12);
  AppendPngChunk(&png, "pdNg", std::vector<uint8_t>(padTo - png.size(), 0));
  png.insert(png.end(), tail.begin(), tail.end());
  return png;
}
