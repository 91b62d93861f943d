// Content paths and whole-file reads.
#include "platform/Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

std::string NativePath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  const std::string native = NativePath(path);
  // NOTE: a folder opens as a stream on Linux and reports a bogus size.
  std::error_code error;
  if (!std::filesystem::is_regular_file(native, error)) return false;
  std::ifstream file(native, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size < 0) return false;
  file.seekg(0, std::ios::beg);
  out->resize(static_cast<size_t>(size));
  if (size > 0 && !file.read(reinterpret_cast<char*>(out->data()), size)) {
    out->clear();
    return false;
  }
  return true;
}
