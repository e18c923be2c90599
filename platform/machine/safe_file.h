// SPDX-License-Identifier: MIT
// The files a user gives and keeps: read whole, and written so that a
// failure at any step never leaves a partial file under its name nor damages
// the file that was there.
#pragma once

#include <climits>
#include <cstddef>
#include <string>

namespace qx {

// Whether a finished file may take the place of one of the same name.
enum class Replace : bool { Never, Allowed };

// A file written into a new temporary file in the same directory (created
// exclusively, with the permissions the umask gives, its name beginning
// with a point), which commit() flushes to the disk, renames over the name
// and makes last by flushing the directory; until then, and after any
// failure, the name holds what it held. A file never committed is removed.
//
// Errors are errno values: EISDIR for a directory in the way, EACCES for a
// read-only file, EINVAL for a name that is no regular file (a device, a
// FIFO), EEXIST for a file in the way with Replace::Never. Every step after
// a failure does nothing and returns the first error.
class SafeFileWriter {
 public:
  SafeFileWriter() = default;
  ~SafeFileWriter() { abandon(); }
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  int open(const char* path, Replace replace = Replace::Allowed);
  int write(const void* bytes, size_t size);
  int commit();
  void abandon();  // removes the temporary file; the name keeps what it held
  int error() const { return error_; }

 private:
  int fail(int error);
  int fd_ = -1;
  int error_ = 0;
  Replace replace_ = Replace::Allowed;
  char path_[PATH_MAX] = {};
  char dir_[PATH_MAX] = {};
  char temporary_[PATH_MAX] = {};
};

// A whole file at once through a SafeFileWriter: 0 or the errno.
int WriteFileSafely(const char* path, const void* bytes, size_t size,
                    Replace replace = Replace::Allowed);

// Reads the whole file at `path` into `bytes`: 0, or the errno of the
// failure (EISDIR for a directory).
int ReadWholeFile(const char* path, std::string& bytes);

}  // namespace qx
