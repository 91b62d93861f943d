// WAVE bytes through the sound reader, at the mixer's usual rate and at one
// that makes every file resample.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::vector<float> mono;
  std::string error;
  for (int rate : {48000, 11025}) {
    if (DecodeWav(bytes, rate, &mono, &error) && mono.empty()) __builtin_trap();
  }
  return 0;
}
