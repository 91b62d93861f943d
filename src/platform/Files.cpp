// Content paths and guarded whole-file reads.
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

namespace {

// Closes the descriptor on every way out.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to size bytes; false on an error or when the file turns out longer
// than it said (it grew while being read).
bool ReadExactly(int fd, uint64_t size, std::vector<uint8_t>* out) {
  out->resize(size_t(size));
  uint64_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, out->data() + done, size_t(size - done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += uint64_t(got);
  }
  // A file that shrank is read as far as it goes; one that grew is refused
  // rather than read past the size its check passed with.
  out->resize(size_t(done));
  char probe;
  ssize_t more;
  do more = ::read(fd, &probe, 1);
  while (more < 0 && errno == EINTR);
  return more == 0;
}

}  // namespace

std::string NativePath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  // NOTE: a FIFO blocks open() until a writer comes, and a terminal may
  // become the controlling one; O_NONBLOCK and O_NOCTTY open both at once.
  // The type is checked on the open descriptor, so nothing can be swapped
  // in between the check and the read.
  FileDescriptor file;
  file.fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file.fd < 0) return false;
  struct stat status;
  if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  if (status.st_size < 0 || uint64_t(status.st_size) > kMaxContentFileBytes) return false;
  try {
    if (ReadExactly(file.fd, uint64_t(status.st_size), out)) return true;
  } catch (const std::bad_alloc&) {
  }
  *out = std::vector<uint8_t>();
  return false;
}

bool ReadUserFile(const std::string& path, std::string* text, std::string* reason) {
  text->clear();
  reason->clear();
  // The same guards as content: no blocking on a FIFO, the type checked on
  // the open descriptor, a size cap (the player's files are a few lines).
  constexpr uint64_t kMaxUserFileBytes = 1 << 20;
  FileDescriptor file;
  file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file.fd < 0) {
    if (errno != ENOENT) *reason = std::strerror(errno);
    return false;
  }
  struct stat status;
  if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    *reason = "not a regular file";
    return false;
  }
  if (status.st_size < 0 || uint64_t(status.st_size) > kMaxUserFileBytes) {
    *reason = "too large";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!ReadExactly(file.fd, uint64_t(status.st_size), &bytes)) {
    *reason = "read error";
    return false;
  }
  text->assign(bytes.begin(), bytes.end());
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
#ifdef __EMSCRIPTEN__
  return "";  // a page keeps no settings file
#else
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return std::string(config) + "/cogmire/";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/cogmire/";
  return "";
#endif
}
