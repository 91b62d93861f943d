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
// The same under a cap of the caller's (at most kMaxContentFileBytes), telling
// a missing file (false, empty reason) from one that cannot be used (false,
// the reason: not a regular file, its size over the cap, a read error).
bool ReadFileBytes(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out,
                   std::string* reason);

// A content file opened with the guards of ReadFileBytes, read in parts: for
// files whose headers say how much of them is worth reading.
class ContentFile {
 public:
  ContentFile() = default;
  ~ContentFile();
  ContentFile(const ContentFile&) = delete;
  ContentFile& operator=(const ContentFile&) = delete;

  // False with the reason, empty when the file is missing.
  bool Open(const std::string& path, std::string* reason);
  uint64_t Size() const { return size; }
  // Exactly size bytes from offset; false past the end or on a read error.
  bool ReadAt(uint64_t offset, size_t count, uint8_t* out) const;
  // The whole file as opened: one that shrank since is read as far as it
  // goes, one that grew is refused.
  bool ReadAll(std::vector<uint8_t>* out) const;

 private:
  int fd = -1;
  uint64_t size = 0;
};

// The player's own files (native paths). Reading tells a missing file
// (false, empty reason: nothing there, or no file could be, as when a folder
// on the way is a file or the path is too long) from one that exists but
// cannot be read (false, the reason), which is then never written over.
bool ReadUserFile(const std::string& path, std::string* text, std::string* reason);
// $XDG_CONFIG_HOME/cogmire/, else ~/.config/cogmire/; empty without either.
std::string UserConfigFolder();
// $XDG_DATA_HOME/cogmire/, else ~/.local/share/cogmire/; empty without
// either. Only named here: the folder is made by the first save into it, so a
// folder that cannot be made fails that save with its reason.
std::string UserDataFolderPath();

// The one writer of the player's files. Writes "<file>.tmp-<pid>" beside the
// file, fsyncs and closes it, renames it over the file and fsyncs the folder,
// so a crash or a power cut leaves the old file or the new one, never half of
// one. A symbolic link is written through (the link stays, its target is
// replaced), the file keeps its permissions, and the folder is made when
// missing. Temporary files of processes that died before their rename are
// removed first. False with the reason (strerror's words) on failure, the old
// file untouched.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* reason);

// This process's id, and whether a process of that id is running.
long ProcessId();
bool ProcessAlive(long pid);
