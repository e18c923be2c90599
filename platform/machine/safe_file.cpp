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

// What stands under the name now: 0 when a regular file that accepts
// writing or nothing, else the errno to refuse it with.
int CheckTarget(const char* path, Replace replace) {
  struct stat info;
  if (stat(path, &info) != 0) return errno == ENOENT ? 0 : errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if (replace == Replace::Never) return EEXIST;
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

int SafeFileWriter::fail(int error) {
  if (error_ == 0) error_ = error;
  abandon();
  return error_;
}

int SafeFileWriter::open(const char* path, Replace replace) {
  abandon();
  error_ = 0;
  replace_ = replace;
  if (!path || !*path) return fail(ENOENT);
  if (std::snprintf(path_, sizeof path_, "%s", path) >= int(sizeof path_))
    return fail(ENAMETOOLONG);
  if (const int refused = CheckTarget(path, replace)) return fail(refused);
  const char* name = nullptr;
  SplitPath(path, dir_, sizeof dir_, name);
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
  return 0;
}

int SafeFileWriter::write(const void* bytes, size_t size) {
  if (error_ != 0) return error_;
  if (fd_ < 0) return fail(EBADF);
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd_, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    at += n;
    size -= size_t(n);
  }
  return 0;
}

int SafeFileWriter::commit() {
  if (error_ != 0) return error_;
  if (fd_ < 0) return fail(EBADF);
  if (fsync(fd_) != 0) return fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    fd_ = -2;  // closed; the temporary file is still to be removed
    return fail(errno);
  }
  if (const int error = PutInPlace(temporary_, path_, replace_)) {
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

int WriteFileSafely(const char* path, const void* bytes, size_t size, Replace replace) {
  SafeFileWriter file;
  if (const int error = file.open(path, replace)) return error;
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
