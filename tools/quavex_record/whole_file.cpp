// SPDX-License-Identifier: MIT
#include "tools/quavex_record/whole_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx {
namespace {

// Files of the system's own folders (/dev/stdout, /proc/self/fd/1) are
// streams the caller opened: written in place, never replaced.
bool InSystemFolder(const std::string& path) {
  return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

// The name a write reaches: a link is followed, so the link stays a link.
std::string TargetOf(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat info;
  if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
      realpath(path.c_str(), resolved) != nullptr)
    return resolved;
  return path;
}

// The permissions a new file gets (as open() gives them), or an old one keeps.
mode_t ModeFor(const std::string& target) {
  struct stat info;
  if (stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool WholeFile::prepare(const std::string& path, std::string& why) {
  abandon();
  target_ = TargetOf(path);
  struct stat info;
  const bool exists = stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    why = std::strerror(EISDIR);
    return false;
  }
  if (InSystemFolder(path) || InSystemFolder(target_) || (exists && !S_ISREG(info.st_mode))) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) why = std::strerror(errno);
    return file_ != nullptr;
  }
  // Beside the name, so that the rename stays on one file system.
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  temporary_ = folder + "." + name + ".XXXXXX";
  const int fd = mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    temporary_.clear();
    return false;
  }
  if (fchmod(fd, ModeFor(target_)) != 0 || !(file_ = fdopen(fd, "w"))) {
    why = std::strerror(errno);
    close(fd);
    abandon();
    return false;
  }
  return true;
}

bool WholeFile::commit(std::string& why) {
  if (!file_) {
    why = std::strerror(EBADF);
    return false;
  }
  FILE* file = file_;
  file_ = nullptr;
  int error = 0;
  if (std::fflush(file) != 0 || std::ferror(file)) error = errno ? errno : EIO;
  // On the disk before it takes the name, so a crash leaves old or new.
  if (error == 0 && !temporary_.empty() && fsync(fileno(file)) != 0) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (error == 0 && !temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0)
    error = errno;
  if (error != 0) {
    why = std::strerror(error);
    abandon();
    return false;
  }
  temporary_.clear();
  return true;
}

void WholeFile::abandon() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace qx
