// Content paths and whole-file reads.
#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

bool ReadUserFile(const std::string& path, std::string* text, std::string* reason) {
  text->clear();
  reason->clear();
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return false;
  if (error) {
    *reason = error.message();
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    *reason = "not a regular file";
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *reason = std::strerror(errno);
    return false;
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (file.bad()) {
    *reason = "read error";
    return false;
  }
  *text = bytes.str();
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* reason) {
  const std::filesystem::path target(path);
  std::error_code error;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  if (error) {
    *reason = error.message();
    return false;
  }
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool complete = written == bytes.size() && ::fsync(fd) == 0;
  const int savedErrno = errno;
  if (::close(fd) != 0 || !complete) {
    *reason = std::strerror(complete ? errno : savedErrno);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    *reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string UserConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return std::string(config) + "/cogmire/";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/cogmire/";
  return "";
}
