// File access for content paths. The game writes paths with backslashes, as
// its asset tables do; they are turned into the host's separators here.
//
// Every content file goes through ReadFileBytes, which treats the file as
// hostile: only regular files are read (a FIFO, a device or a folder in place
// of a content file counts as missing, and opening one never blocks), and no
// file larger than kMaxContentFileBytes is read at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest content file the game reads, 256 MiB: far above any model,
// image or font the game ships (the largest is a few MiB), and small enough
// that holding one file whole never threatens the process. A larger file
// reads as missing.
constexpr uint64_t kMaxContentFileBytes = 256ull << 20;

// "Models\cube.ply" -> "Models/cube.ply".
std::string NativePath(const std::string& path);

// Reads the whole file; false (and an empty buffer) when it is missing, not a
// regular file, larger than the cap, unreadable, or too big to allocate.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out);

// The player's own files (native paths). Reading tells a missing file
// (false, empty reason) from one that cannot be read (false, the reason).
bool ReadUserFile(const std::string& path, std::string* text, std::string* reason);
// $XDG_CONFIG_HOME/cogmire/, else ~/.config/cogmire/; empty without either.
std::string UserConfigFolder();
// Writes a temporary file beside the target, flushes it to disk and renames
// it over the target, so a crash leaves the old file or the new one, never
// half of one. Creates the folder. False with the reason on failure.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* reason);
