// Reads RIFF WAVE sound files: 16-bit PCM, mono or stereo, any common rate.
// The result is mono floats at the rate the mixer runs at. The file is
// untrusted: every chunk size is checked against what is left of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Longest sound accepted, in seconds of the file's own rate.
constexpr int kMaxWavSeconds = 60;

// False with a reason when the bytes are not a usable sound.
bool DecodeWav(const std::vector<uint8_t>& bytes, int outputRate, std::vector<float>* mono,
               std::string* error);
