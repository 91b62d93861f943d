// Reads RIFF WAVE sound files: integer PCM of 8 (unsigned), 16, 24 or 32
// bits and float samples of 32 or 64 bits, with a plain or an extensible
// (WAVE_FORMAT_EXTENSIBLE) format chunk, one to eight channels, 8 to 192 kHz.
// The result is mono floats (the channels averaged) at the rate the mixer
// runs at. The file is untrusted: every chunk size is checked against what
// is left of the file, and the samples a file declares are refused before
// any is read when they run longer than kMaxWavSeconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Longest sound accepted, in seconds of the file's own rate.
constexpr int kMaxWavSeconds = 60;

// False with a reason when the bytes are not a usable sound.
bool DecodeWav(const std::vector<uint8_t>& bytes, int outputRate, std::vector<float>* mono,
               std::string* error);
// The same from a content file, read in parts: the chunk headers first, the
// samples only once they pass. False with a reason, or with an empty reason
// when the file is missing.
bool LoadWavFile(const std::string& path, int outputRate, std::vector<float>* mono,
                 std::string* error);
