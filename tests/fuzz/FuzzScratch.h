// The scratch file a fuzz target hands its reader each input through: in a
// folder of the process's own, made by mkdtemp under TMPDIR and removed when
// the run ends normally (a crash keeps it).
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::string& FuzzScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "cogmire-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror(pattern.c_str());
      std::abort();
    }
    return pattern;
  }();
  return folder;
}

inline std::string FuzzScratchFile(const std::string& name) {
  static const bool removedAtExit = [] {
    // NOTE: the folder's name is made first, so that it is destroyed after
    // the handler below has used it (exit runs both in reverse order).
    FuzzScratchFolder();
    return std::atexit([] {
             std::error_code error;
             std::filesystem::remove_all(FuzzScratchFolder(), error);
           }) == 0;
  }();
  (void)removedAtExit;
  return FuzzScratchFolder() + "/" + name;
}
