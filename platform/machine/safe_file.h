// SPDX-License-Identifier: MIT
// The files a user gives and keeps: read whole, and written so that a
// failure at any step never leaves a partial file under its name nor damages
// the file that was there. One writer serves every program: the editor's
// saves, the recorder's outputs, the tools' files.
#pragma once

#include <climits>
#include <cstddef>
#include <string>

namespace qx {

// A stream that may block as long as its reader pleases (a pipe whose
// reader has stopped reading, a FIFO that nobody opens) holds its open and
// its writes across the signals that interrupt them, until this says that
// the wait is over; the stream then fails with kStreamBlocked. The caller
// supplies it (the recorder's stop); without one, a stream waits on.
using GiveUpWaitFn = bool (*)();

// The error of a stream given up because it blocked (beyond errno's values).
inline constexpr int kStreamBlocked = 0x51000001;

// Whether a finished file may take the place of one of the same name.
enum class Replace : bool { Never, Allowed };

// What a name that is no regular file gets (a terminal, a pipe, a device, or
// anything under /dev or /proc, such as /dev/stdout): refused, or written
// straight into, as a stream the caller opened.
enum class Streams : bool { Refused, WrittenInPlace };

// A file written into a new temporary file in the same directory (created
// exclusively, its name beginning with a point), which commit() flushes to
// the disk, renames over the name and makes last by flushing the directory;
// until then, and after any failure, the name holds what it held. A file
// never committed is removed. What the user made of the old file stays: a
// link of the writing user's own is followed, so that the file it leads to
// is replaced and the link stays (a link of anybody else's is replaced
// itself, so that nobody's link leads a write elsewhere), and the new file
// has the old one's permissions, or those the umask gives.
//
// Errors are errno values: EISDIR for a directory in the way, EACCES for a
// read-only file, EINVAL for a name that is no regular file with
// Streams::Refused, EEXIST for a file in the way with Replace::Never,
// kStreamBlocked for a stream given up by `give_up`. Every step after a
// failure does nothing and returns the first error. A regular file's write
// that a signal interrupts is always tried again.
class SafeFileWriter {
 public:
  SafeFileWriter() = default;
  ~SafeFileWriter() { abandon(); }
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // Makes the temporary file (or opens the stream), so that a name that
  // cannot be written is found before anything is made to go into it.
  int open(const char* path, Replace replace = Replace::Allowed, Streams streams = Streams::Refused,
           GiveUpWaitFn give_up = nullptr);
  int write(const void* bytes, size_t size);
  int commit();
  void abandon();  // removes the temporary file; the name keeps what it held
  bool is_open() const { return fd_ >= 0; }
  int error() const { return error_; }

 private:
  int fail(int error);
  int fd_ = -1;
  int error_ = 0;
  bool in_place_ = false;
  GiveUpWaitFn give_up_ = nullptr;  // for a stream that may block
  Replace replace_ = Replace::Allowed;
  char target_[PATH_MAX] = {};  // the name the file takes
  char dir_[PATH_MAX] = {};
  char temporary_[PATH_MAX] = {};
};

// What every write in place shares (a SafeFileWriter's stream, and the
// recorder's outputs that grow as it runs, its log and WAV), so that each
// obeys the rules above. OpenInPlace opens `path` for writing, created or
// cut to nothing: 0 or the errno, with the descriptor in `fd` and in
// `may_block` whether it is no regular file. WriteWhole writes all of
// `bytes`: 0 or the errno; `give_up` is asked only for a file that may
// block (pass it or nullptr as `may_block` says).
int OpenInPlace(const char* path, GiveUpWaitFn give_up, int& fd, bool& may_block);
int WriteWhole(int fd, const void* bytes, size_t size, GiveUpWaitFn give_up);

// A whole file at once through a SafeFileWriter: 0 or the errno.
int WriteFileSafely(const char* path, const void* bytes, size_t size,
                    Replace replace = Replace::Allowed, Streams streams = Streams::Refused);

// Reads the whole file at `path` into `bytes`: 0, or the errno of the
// failure (EISDIR for a directory).
int ReadWholeFile(const char* path, std::string& bytes);

}  // namespace qx
