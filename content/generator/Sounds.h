// Synthesised sound effects, written as 16-bit mono WAV files. Every sound is
// built from oscillators, envelopes and seeded noise, so the output is the
// same on every build.
#pragma once

#include <string>

// Writes every sound of the game into dir (which ends with a separator).
bool WriteSounds(const std::string& dir);
