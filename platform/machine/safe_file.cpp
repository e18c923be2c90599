// SPDX-License-Identifier: MIT
#include "platform/machine/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace qx {
namespace {

// The temporary files of one process are told apart by a counter, those of
// several by the process id; a name taken already is skipped.
constexpr int kTemporaryNameTries = 64;
unsigned g_temporary_counter = 0;

// What stands under the name now: 0 when a regular file that accepts
// writing or nothing, else the errno to refuse it with.
int CheckTarget(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  // A file without write permission is read-only even for a superuser, as
  // a DOS file with the read-only attribute is.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  return access(path, W_OK) == 0 ? 0 : errno;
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

int WriteAll(int fd, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    bytes += n;
    size -= size_t(n);
  }
  return 0;
}

// Flushes the directory's entries; a file system that cannot flush a
// directory (EINVAL) keeps its entries as well as it can.
int SyncDirectory(const char* dir) {
  const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int result = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return result;
}

}  // namespace

int WriteFileSafely(const char* path, const void* bytes, size_t size) {
  if (!path || !*path) return ENOENT;
  if (const int refused = CheckTarget(path)) return refused;
  char dir[PATH_MAX];
  const char* name = nullptr;
  SplitPath(path, dir, sizeof dir, name);
  if (!*name) return EISDIR;  // "dir/"

  // The temporary file begins with a point: hidden in a listing, and no
  // name the program can open (a DOS name has a base name).
  char temporary[PATH_MAX];
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryNameTries && fd < 0; ++attempt) {
    const int length = std::snprintf(temporary, sizeof temporary, "%s/.%s.%ld-%u.tmp", dir, name,
                                     long(getpid()), g_temporary_counter++);
    if (length < 0 || size_t(length) >= sizeof temporary) return ENAMETOOLONG;
    fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;

  int error = WriteAll(fd, static_cast<const unsigned char*>(bytes), size);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary, path) != 0) error = errno;
  if (error != 0) {
    unlink(temporary);
    return error;
  }
  // The new file is in place; report a directory that could not be
  // flushed all the same, as the rename may not last.
  return SyncDirectory(dir);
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
