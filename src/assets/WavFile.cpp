// The WAVE reader: walks the chunks, takes the first "fmt " and "data",
// folds stereo into mono and resamples linearly to the output rate.
#include "assets/WavFile.h"

#include <cstring>

namespace {

uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Format {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
};

bool Fail(std::string* error, const char* reason) {
  *error = reason;
  return false;
}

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
    const size_t next = index + 1 < in.size() ? index + 1 : index;
    const float fraction = static_cast<float>(at - double(index));
    (*out)[i] = in[index] + (in[next] - in[index]) * fraction;
  }
}

}  // namespace

bool DecodeWav(const std::vector<uint8_t>& bytes, int outputRate, std::vector<float>* mono,
               std::string* error) {
  mono->clear();
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF WAVE file");

  Format format;
  bool haveFormat = false;
  const uint8_t* data = nullptr;
  uint64_t dataBytes = 0;
  uint64_t at = 12;
  while (at + 8 <= bytes.size() && data == nullptr) {
    const uint8_t* chunk = bytes.data() + at;
    const uint64_t size = U32(chunk + 4);
    if (size > bytes.size() - at - 8) return Fail(error, "a chunk runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return Fail(error, "format chunk too short");
      format = {U16(chunk + 8), U16(chunk + 10), U32(chunk + 12), U16(chunk + 22)};
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return Fail(error, "sound data before the format chunk");
      data = chunk + 8;
      dataBytes = size;
    }
    at += 8 + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!haveFormat) return Fail(error, "no format chunk");
  if (format.tag != 1 || format.bits != 16) return Fail(error, "not 16-bit PCM");
  if (format.channels != 1 && format.channels != 2) return Fail(error, "not mono or stereo");
  if (format.rate < 8000 || format.rate > 192000) return Fail(error, "sample rate out of range");
  if (data == nullptr) return Fail(error, "no sound data");

  const uint64_t frameBytes = 2ull * format.channels;
  const uint64_t frames = dataBytes / frameBytes;
  if (frames == 0) return Fail(error, "no sound data");
  if (frames > uint64_t(format.rate) * kMaxWavSeconds) return Fail(error, "sound too long");

  std::vector<float> samples(frames);
  for (uint64_t i = 0; i < frames; ++i) {
    float sum = 0;
    for (uint16_t c = 0; c < format.channels; ++c)
      sum +=
          static_cast<float>(static_cast<int16_t>(U16(data + i * frameBytes + 2 * c))) / 32768.0f;
    samples[i] = sum / format.channels;
  }
  Resample(samples, format.rate, outputRate, mono);
  if (mono->empty()) return Fail(error, "no sound data");
  return true;
}
