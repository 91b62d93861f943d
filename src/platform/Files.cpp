// Content paths and guarded whole-file reads.
#include "platform/Files.h"

#include <fcntl.h>
#include <signal.h>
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

ContentFile::~ContentFile() {
  if (fd >= 0) ::close(fd);
}

bool ContentFile::Open(const std::string& path, std::string* reason) {
  reason->clear();
  // NOTE: a FIFO blocks open() until a writer comes, and a terminal may
  // become the controlling one; O_NONBLOCK and O_NOCTTY open both at once.
  // The type is checked on the open descriptor, so nothing can be swapped
  // in between the check and the read.
  fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) *reason = std::strerror(errno);
    return false;
  }
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
    *reason = "not a regular file";
    return false;
  }
  size = uint64_t(status.st_size);
  return true;
}

bool ContentFile::ReadAt(uint64_t offset, size_t count, uint8_t* out) const {
  if (fd < 0 || offset > size || count > size - offset) return false;
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, out + done, count - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

bool ContentFile::ReadAll(std::vector<uint8_t>* out) const {
  return fd >= 0 && ReadExactly(fd, size, out);
}

bool ReadFileBytes(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>* out,
                   std::string* reason) {
  out->clear();
  ContentFile file;
  if (!file.Open(path, reason)) return false;
  const uint64_t cap = std::min(maxBytes, kMaxContentFileBytes);
  if (file.Size() > cap) {
    *reason = std::to_string(file.Size()) + " bytes, more than the " + std::to_string(cap) +
              " it may have";
    return false;
  }
  try {
    if (file.ReadAll(out)) return true;
    *reason = "it changed size while being read";
  } catch (const std::bad_alloc&) {
    *reason = "out of memory";
  }
  *out = std::vector<uint8_t>();
  return false;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* out) {
  std::string reason;
  return ReadFileBytes(path, kMaxContentFileBytes, out, &reason);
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
    // No file can be there: nothing is lost by writing one.
    if (errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG)
      *reason = std::strerror(errno);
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

namespace {

// Up to this many links are followed to the file they name, as the kernel does.
constexpr int kMaxLinkHops = 40;

// The file a path names once its symbolic links are followed: a player's
// settings.ini may be a link into a folder of their own, and the link stays.
std::filesystem::path LinkTarget(const std::filesystem::path& path, std::string* reason) {
  std::filesystem::path target = path;
  std::error_code error;
  for (int hop = 0; std::filesystem::is_symlink(target, error); ++hop) {
    if (hop == kMaxLinkHops) {
      *reason = std::strerror(ELOOP);
      return {};
    }
    const std::filesystem::path next = std::filesystem::read_symlink(target, error);
    if (error) {
      *reason = error.message();
      return {};
    }
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

// "<name>.tmp-<pid>": what WriteFileAtomically writes before its rename.
constexpr const char* kTemporaryMark = ".tmp-";

std::string TemporaryPath(const std::filesystem::path& target) {
  return target.string() + kTemporaryMark + std::to_string(ProcessId());
}

// The process id of a temporary file's name, or 0 when the name is no such file.
long TemporaryOwner(const std::string& name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string::npos || mark == 0) return 0;
  const std::string digits = name.substr(mark + std::strlen(kTemporaryMark));
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::stol(digits);
}

// A write killed before its rename leaves its temporary file behind; one
// whose process is gone is removed by the next save into the same folder.
void RemoveStaleTemporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const long owner = TemporaryOwner(entry->path().filename().string());
    if (owner > 0 && owner != ProcessId() && !ProcessAlive(owner) && entry->is_regular_file(error))
      std::filesystem::remove(entry->path(), error);
  }
}

// The platform's part: a rename that replaces the target in one step, then
// the folder's own entry flushed so the rename survives a power cut.
bool ReplaceFile(const std::string& temporary, const std::string& target, std::string* reason) {
  if (::rename(temporary.c_str(), target.c_str()) == 0) return true;
  *reason = std::strerror(errno);
  return false;
}

void SyncFolder(const std::filesystem::path& folder) {
  const std::string name = folder.empty() ? "." : folder.string();
  FileDescriptor handle;
  handle.fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // NOTE: some file systems refuse fsync on a folder (EINVAL); the file itself
  // is whole on disk by then, so that is no failure of the save.
  if (handle.fd >= 0) ::fsync(handle.fd);
}

// The whole buffer, then fsync: false with errno's reason (a full disk is ENOSPC).
bool WriteAndSync(int fd, const std::string& bytes, std::string* reason) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *reason = std::strerror(n < 0 ? errno : ENOSPC);
      return false;
    }
    written += static_cast<size_t>(n);
  }
  if (::fsync(fd) == 0) return true;
  *reason = std::strerror(errno);
  return false;
}

}  // namespace

long ProcessId() { return long(::getpid()); }

bool ProcessAlive(long pid) { return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH; }

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* reason) {
  reason->clear();
  const std::filesystem::path target = LinkTarget(path, reason);
  if (target.empty()) return false;
  std::error_code error;
  const std::filesystem::path folder = target.parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (error) {
    *reason = error.message();
    return false;
  }
  RemoveStaleTemporaries(folder.empty() ? "." : folder);
  // The file keeps its permissions: a player's 0600 settings stay private.
  struct stat old;
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  const std::string temporary = TemporaryPath(target);
  FileDescriptor file;
  file.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file.fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  bool written = true;
  if (replacing && ::fchmod(file.fd, old.st_mode & 07777) != 0) {
    *reason = std::strerror(errno);
    written = false;
  }
  written = written && WriteAndSync(file.fd, bytes, reason);
  const int closed = ::close(file.fd);
  file.fd = -1;
  if (written && closed != 0) {
    *reason = std::strerror(errno);
    written = false;
  }
  if (!written || !ReplaceFile(temporary, target.string(), reason)) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncFolder(folder);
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

std::string UserDataFolderPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::string(data) + "/cogmire/";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/cogmire/";
  return "";
}
