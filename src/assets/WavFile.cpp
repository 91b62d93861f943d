// The WAVE reader: walks the chunk headers to the first "fmt " and "data",
// checks the format and the declared length, then converts the samples a
// block at a time (channels averaged into mono) and resamples linearly to
// the output rate.
#include "assets/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/Files.h"

namespace {

constexpr uint16_t kPcm = 1;
// Only this tag and kPcm get past CheckFormat. kExtensible merely tells ReadFormat to take the
// real tag from the sub-format.
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;
// The extensible header's sub-format is a GUID whose first two bytes are the
// plain format tag and whose other fourteen are fixed.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint16_t kMaxChannels = 8;
constexpr uint32_t kLowestRate = 8000;
constexpr uint32_t kHighestRate = 192000;
// A file of tiny chunks would cost a read each before its data.
constexpr int kMaxChunksBeforeData = 4096;
// Bounds the read buffer in Decode: with at most 8 channels of 8 bytes, a block is no more than
// 4096 * 64 = 262144 bytes.
constexpr uint64_t kFramesPerBlock = 4096;

// Puts little-endian bytes together one by one, so neither the host's byte order nor the pointer's
// alignment matters.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Bytes of the file at an offset; false past its end or on a read error.
using ReadAt = std::function<bool(uint64_t offset, size_t count, uint8_t* out)>;

struct Format {
  uint16_t tag = 0;  // kPcm or kFloat once the extensible header is read
  uint16_t channels = 0;
  uint32_t rate = 0;
  // Bytes of one frame, that is one sample of every channel; CheckFormat ties it to channels and
  // bits.
  uint16_t blockAlign = 0;
  uint16_t bits = 0;  // of the sample's container
};

struct Layout {
  Format format;
  // Start of the sample bytes themselves, past the eight-byte chunk header.
  uint64_t dataOffset = 0;
  uint64_t dataBytes = 0;
};

// Returns false so that a caller can set the reason and give up in one statement.
bool Fail(std::string* error, std::string reason) {
  *error = std::move(reason);
  return false;
}

// The size is the one the chunk declares, while the buffer behind the pointer holds only its first
// 40 bytes, zero-filled when the chunk is shorter. No read here may therefore go beyond byte 39.
bool ReadFormat(const uint8_t* chunk, uint64_t size, Format* format, std::string* error) {
  if (size < 16) return Fail(error, "format chunk too short");
  *format = {U16(chunk), U16(chunk + 2), U32(chunk + 4), U16(chunk + 12), U16(chunk + 14)};
  if (format->tag != kExtensible) return true;
  // cbSize (22), valid bits, channel mask, then the sub-format.
  if (size < 40 || U16(chunk + 16) < 22) return Fail(error, "extensible format chunk too short");
  if (std::memcmp(chunk + 26, kSubFormatTail, sizeof kSubFormatTail) != 0)
    return Fail(error, "extensible format of an unknown kind");
  format->tag = U16(chunk + 24);
  return true;
}

// The first format and data chunks, from their headers alone.
bool ReadLayout(uint64_t fileBytes, const ReadAt& read, Layout* layout, std::string* error) {
  uint8_t header[12];
  // The length stored in bytes 4 to 7 is not consulted; the walk goes by the real file size.
  if (fileBytes < 12 || !read(0, 12, header) || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF WAVE file");
  bool haveFormat = false;
  uint64_t at = 12;
  // The condition guarantees a whole chunk header is left, which also keeps the subtraction in the
  // size check below from wrapping.
  for (int chunks = 0; at + 8 <= fileBytes; ++chunks) {
    if (chunks == kMaxChunksBeforeData) return Fail(error, "too many chunks before the sound data");
    uint8_t chunk[8];
    if (!read(at, 8, chunk)) return Fail(error, "the file cannot be read");
    const uint64_t size = U32(chunk + 4);
    if (size > fileBytes - at - 8) return Fail(error, "a chunk runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t body[40] = {};
      const size_t wanted = size_t(std::min<uint64_t>(size, sizeof body));
      if (!read(at + 8, wanted, body)) return Fail(error, "the file cannot be read");
      if (!ReadFormat(body, size, &layout->format, error)) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return Fail(error, "sound data before the format chunk");
      layout->dataOffset = at + 8;
      layout->dataBytes = size;
      return true;
    }
    // An odd chunk is followed by one padding byte that its size leaves out: a chunk of 5 bytes at
    // offset 12 puts the next header at 12 + 8 + 5 + 1 = 26.
    at += 8 + size + (size & 1);  // chunks are padded to even sizes
  }
  return Fail(error, haveFormat ? "no sound data" : "no format chunk");
}

// Decode and Sample rely on these checks: they divide by the rate, channel count and block size
// and index by sample width without testing them again.
bool CheckFormat(const Format& format, std::string* error) {
  const uint16_t bits = format.bits;
  if (format.tag == kPcm) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
      return Fail(error, std::to_string(bits) + "-bit integer samples are not read");
  } else if (format.tag == kFloat) {
    if (bits != 32 && bits != 64)
      return Fail(error, std::to_string(bits) + "-bit float samples are not read");
  } else {
    return Fail(error, "not PCM or float samples (format " + std::to_string(format.tag) + ")");
  }
  if (format.channels == 0 || format.channels > kMaxChannels)
    return Fail(error, std::to_string(format.channels) + " channels, not 1 to " +
                           std::to_string(kMaxChannels));
  if (format.rate < kLowestRate || format.rate > kHighestRate)
    return Fail(error, "sample rate " + std::to_string(format.rate) + " Hz, not " +
                           std::to_string(kLowestRate) + " to " + std::to_string(kHighestRate));
  // For 16-bit stereo this wants 2 * (16 / 8) = 4. Equality keeps each channel's sample inside its
  // frame and, as channels and bits are already known to be nonzero, rules out a zero divisor in
  // Decode.
  if (format.blockAlign != format.channels * (bits / 8))
    return Fail(error, "the block size does not match the channels and samples");
  return true;
}

// One sample in [-1, 1].
float Sample(const uint8_t* p, const Format& format) {
  if (format.tag == kFloat) {
    double value = 0;
    if (format.bits == 32) {
      float single;
      const uint32_t raw = U32(p);
      std::memcpy(&single, &raw, 4);
      value = single;
    } else {
      const uint64_t raw = uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32;
      std::memcpy(&value, &raw, 8);
    }
    // Infinities and NaN become silence, since clamp would let a NaN through into the mix.
    return std::isfinite(value) ? static_cast<float>(std::clamp(value, -1.0, 1.0)) : 0.0f;
  }
  switch (format.bits) {
    case 8:
      // Eight-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255 gives
      // 127 / 128.
      return static_cast<float>(int(p[0]) - 128) / 128.0f;
    case 16:
      return static_cast<float>(static_cast<int16_t>(U16(p))) / 32768.0f;
    case 24:
      // The three bytes fill the top of a 32-bit word so that their sign bit lands on bit 31.
      // Bytes 00 00 80 become 0x80000000, which divides to -1.
      return static_cast<float>(static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 |
                                                     uint32_t(p[2]) << 24)) /
             2147483648.0f;
    default:
      return static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.0f;
  }
}

// Each output sample sits at i * step in the input and blends the two input samples around that
// point. From 22050 to 44100 Hz the step is 0.5, so output 1 is halfway between inputs 0 and 1.
void Resample(const std::vector<float>& in, uint32_t inRate, int outRate, std::vector<float>* out) {
  if (static_cast<int>(inRate) == outRate) {
    *out = in;
    return;
  }
  const double step = double(inRate) / double(outRate);
  const auto count = static_cast<size_t>(double(in.size()) / step);
  out->resize(count);
  for (size_t i = 0; i < count; ++i) {
    const double at = double(i) * step;
    const auto index = static_cast<size_t>(at);
    // The last input sample has no right neighbour and is blended with itself.
    const size_t next = index + 1 < in.size() ? index + 1 : index;
    const float fraction = static_cast<float>(at - double(index));
    (*out)[i] = in[index] + (in[next] - in[index]) * fraction;
  }
}

bool Decode(uint64_t fileBytes, const ReadAt& read, int outputRate, std::vector<float>* mono,
            std::string* error) {
  mono->clear();
  Layout layout;
  if (!ReadLayout(fileBytes, read, &layout, error) || !CheckFormat(layout.format, error))
    return false;
  const Format& format = layout.format;
  // Rounds down, so an incomplete last frame is dropped: 10 bytes in frames of 4 give 2 frames.
  const uint64_t frames = layout.dataBytes / format.blockAlign;
  if (frames == 0) return Fail(error, "no sound data");
  // Must come before the allocation below, which is sized by the declared frame count. At 44100 Hz
  // the limit is 2646000 frames.
  if (frames > uint64_t(format.rate) * kMaxWavSeconds)
    return Fail(error, "sound too long: " + std::to_string(frames / format.rate) +
                           " s, more than " + std::to_string(kMaxWavSeconds));

  std::vector<float> samples(frames);
  std::vector<uint8_t> block(kFramesPerBlock * format.blockAlign);
  const size_t sampleBytes = format.bits / 8;
  for (uint64_t first = 0; first < frames; first += kFramesPerBlock) {
    // The last block may be short: 10000 frames are read as 4096, 4096 and 1808.
    const uint64_t count = std::min(kFramesPerBlock, frames - first);
    if (!read(layout.dataOffset + first * format.blockAlign, size_t(count * format.blockAlign),
              block.data()))
      return Fail(error, "the sound data cannot be read");
    for (uint64_t i = 0; i < count; ++i) {
      float sum = 0;
      for (uint16_t c = 0; c < format.channels; ++c)
        sum += Sample(block.data() + i * format.blockAlign + c * sampleBytes, format);
      samples[first + i] = sum / format.channels;
    }
  }
  Resample(samples, format.rate, outputRate, mono);
  // A very short sound can vanish in resampling: one frame at 192000 Hz brought to 48000 Hz gives
  // 1 / 4, truncated to no samples.
  if (mono->empty()) return Fail(error, "no sound data");
  return true;
}

}  // namespace

bool DecodeWav(const std::vector<uint8_t>& bytes, int outputRate, std::vector<float>* mono,
               std::string* error) {
  const ReadAt read = [&bytes](uint64_t offset, size_t count, uint8_t* out) {
    // The offset is tested first so that the subtraction cannot wrap.
    if (offset > bytes.size() || count > bytes.size() - offset) return false;
    std::memcpy(out, bytes.data() + offset, count);
    return true;
  };
  const bool ok = Decode(bytes.size(), read, outputRate, mono, error);
  if (!ok) mono->clear();
  return ok;
}

bool LoadWavFile(const std::string& path, int outputRate, std::vector<float>* mono,
                 std::string* error) {
  // Cleared before opening, so a file that fails to open leaves no earlier sound in the caller's
  // vector.
  mono->clear();
  ContentFile file;
  if (!file.Open(path, error)) return false;
  const ReadAt read = [&file](uint64_t offset, size_t count, uint8_t* out) {
    return file.ReadAt(offset, count, out);
  };
  const bool ok = Decode(file.Size(), read, outputRate, mono, error);
  if (!ok) mono->clear();
  return ok;
}
