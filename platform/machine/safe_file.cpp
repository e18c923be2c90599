// SPDX-License-Identifier: MIT
#include "platform/machine/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qx {
namespace {

// The temporary files of one process are told apart by a counter, those of
// several by the process id; a name taken already is skipped.
constexpr int kTemporaryNameTries = 64;
unsigned g_temporary_counter = 0;

// Files of the system's own folders (/dev/stdout, /proc/self/fd/1) are
// streams the caller opened, never files to replace.
bool InSystemFolder(const char* path) {
  return std::strncmp(path, "/dev/", 5) == 0 || std::strncmp(path, "/proc/", 6) == 0;
}

// The name a write reaches: a link of the writing user's own is followed, so
// that the link stays a link; anybody else's link is the name itself.
void TargetOf(const char* path, char* target, size_t size) {
  struct stat info;
  char resolved[PATH_MAX];
  if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode) && info.st_uid == geteuid() &&
      realpath(path, resolved) != nullptr)
    path = resolved;
  std::snprintf(target, size, "%s", path);
}

// What stands under the name: 0 for nothing, or for a regular file that
// accepts writing (with its permissions in `mode`); -1 for a stream;
// otherwise the errno to refuse it with.
int CheckTarget(const char* path, const char* target, Replace replace, mode_t& mode) {
  struct stat info;
  if (stat(target, &info) != 0) {
    if (errno != ENOENT) return errno;
    return InSystemFolder(path) || InSystemFolder(target) ? -1 : 0;
  }
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (replace == Replace::Never) return EEXIST;
  if (!S_ISREG(info.st_mode) || InSystemFolder(path) || InSystemFolder(target)) return -1;
  // A file without write permission is read-only even for a superuser, as
  // a DOS file with the read-only attribute is.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  mode = info.st_mode & 0777;
  return access(target, W_OK) == 0 ? 0 : errno;
}

// The directory part of `path` ("." when it has none), and the file name.
void SplitPath(const char* path, char* dir, size_t dir_size, const char*& name) {
  const char* slash = std::strrchr(path, '/');
  if (!slash) {
    std::snprintf(dir, dir_size, ".");
    name = path;
    return;
  }
  const size_t length = slash == path ? 1 : size_t(slash - path);
  std::snprintf(dir, dir_size, "%.*s", int(length), path);
  name = slash + 1;
}

// Flushes the directory's entries; a file system that cannot flush a
// directory (EINVAL) keeps its entries as well as it can.
int SyncDirectory(const char* dir) {
  const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return result;
}

// Puts the finished file under its name. Without replacing, a hard link
// gives it the name only while the name is free, whatever comes meanwhile.
int PutInPlace(const char* temporary, const char* path, Replace replace) {
  if (replace == Replace::Allowed) return rename(temporary, path) == 0 ? 0 : errno;
  if (link(temporary, path) != 0) return errno;
  unlink(temporary);
  return 0;
}

}  // namespace

int OpenInPlace(const char* path, GiveUpWaitFn give_up, int& fd, bool& may_block) {
  may_block = false;
  while ((fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666)) < 0) {
    // Only what may block is interrupted: a FIFO that nobody opens.
    if (errno != EINTR) return errno;
    if (give_up && give_up()) return kStreamBlocked;
  }
  struct stat info;
  may_block = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
  return 0;
}

int WriteWhole(int fd, const void* bytes, size_t size, GiveUpWaitFn give_up) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) {
      if (give_up && give_up()) return kStreamBlocked;
      continue;
    }
    if (n <= 0) return n < 0 ? errno : EIO;
    at += n;
    size -= size_t(n);
  }
  return 0;
}

int SafeFileWriter::fail(int error) {
  if (error_ == 0) error_ = error;
  abandon();
  return error_;
}

int SafeFileWriter::open(const char* path, Replace replace, Streams streams, GiveUpWaitFn give_up) {
  abandon();
  error_ = 0;
  replace_ = replace;
  in_place_ = false;
  give_up_ = nullptr;
  if (!path || !*path) return fail(ENOENT);
  if (std::strlen(path) >= sizeof target_) return fail(ENAMETOOLONG);
  TargetOf(path, target_, sizeof target_);
  mode_t mode = 0;  // the old file's permissions; 0: as the umask gives
  const int found = CheckTarget(path, target_, replace, mode);
  if (found == -1) {
    if (streams == Streams::Refused) return fail(EINVAL);
    bool may_block = false;
    if (const int error = OpenInPlace(path, give_up, fd_, may_block)) return fail(error);
    in_place_ = true;
    if (may_block) give_up_ = give_up;
    return 0;
  }
  if (found != 0) return fail(found);
  const char* name = nullptr;
  SplitPath(target_, dir_, sizeof dir_, name);
  if (!*name) return fail(EISDIR);  // "dir/"
  // The temporary file begins with a point: hidden in a listing, and no
  // name the program can open (a DOS name has a base name).
  for (int attempt = 0; attempt < kTemporaryNameTries && fd_ < 0; ++attempt) {
    const int length = std::snprintf(temporary_, sizeof temporary_, "%s/.%s.%ld-%u.tmp", dir_, name,
                                     long(getpid()), g_temporary_counter++);
    if (length < 0 || size_t(length) >= sizeof temporary_) return fail(ENAMETOOLONG);
    fd_ = ::open(temporary_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0 && errno != EEXIST) return fail(errno);
  }
  if (fd_ < 0) return fail(EEXIST);
  if (mode != 0 && fchmod(fd_, mode) != 0) return fail(errno);
  return 0;
}

int SafeFileWriter::write(const void* bytes, size_t size) {
  if (error_ != 0) return error_;
  if (fd_ < 0) return fail(EBADF);
  const int error = WriteWhole(fd_, bytes, size, give_up_);
  return error == 0 ? 0 : fail(error);
}

int SafeFileWriter::commit() {
  if (error_ != 0) return error_;
  if (fd_ < 0) return fail(EBADF);
  if (in_place_) {
    // A stream's last bytes may fail only now (a file system that reports
    // at close).
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) error_ = errno;
    return error_;
  }
  if (fsync(fd_) != 0) return fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    fd_ = -2;  // closed; the temporary file is still to be removed
    return fail(errno);
  }
  if (const int error = PutInPlace(temporary_, target_, replace_)) {
    fd_ = -2;
    return fail(error);
  }
  temporary_[0] = '\0';
  // The new file is in place; a directory that could not be flushed is
  // reported all the same, as the rename may not last.
  error_ = SyncDirectory(dir_);
  return error_;
}

void SafeFileWriter::abandon() {
  if (fd_ >= 0) close(fd_);
  if (fd_ != -1 && temporary_[0]) unlink(temporary_);
  fd_ = -1;
  temporary_[0] = '\0';
}

int WriteFileSafely(const char* path, const void* bytes, size_t size, Replace replace,
                    Streams streams) {
  SafeFileWriter file;
  if (const int error = file.open(path, replace, streams)) return error;
  if (const int error = file.write(bytes, size)) return error;
  return file.commit();
}

int ReadWholeFile(const char* path, std::string& bytes) {
  bytes.clear();
  errno = 0;
  FILE* file = std::fopen(path, "rb");
  if (!file) return errno != 0 ? errno : EIO;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(file);
  return error;
}

}  // namespace qx
