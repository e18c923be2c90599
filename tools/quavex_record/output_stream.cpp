// SPDX-License-Identifier: MIT
#include "tools/quavex_record/output_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/hosts/stop_signals.h"

namespace qx {

const char* OutputErrorText(int error) {
  if (error == kStreamBlocked)
    return "it blocked (nothing read it) and was left unfinished at the stop";
  return std::strerror(error != 0 ? error : EIO);
}

int OutputStream::open(const char* path) {
  // Closing an earlier stream flushes it through Write, which may set error_ and blocked_, so both
  // are reset only afterwards.
  close();
  error_ = 0;
  blocked_ = false;
  bool may_block = false;
  if (const int error = OpenInPlace(path, StopWaitsOver, fd_, may_block)) return error;
  give_up_ = may_block ? StopWaitsOver : nullptr;
  // The stream keeps `this` as its cookie, so the object must stay in place until close().
  file_ = fopencookie(this, "w",
                      {nullptr, &OutputStream::Write, &OutputStream::Seek, &OutputStream::Close});
  if (file_) return 0;
  // Saved first, since ::close may change errno.
  const int error = errno;
  ::close(fd_);
  fd_ = -1;
  return error;
}

// A failure other than a block lets later writes try (the WAV's header
// still goes over its first bytes on a full disk).
ssize_t OutputStream::Write(void* self, const char* bytes, size_t size) {
  OutputStream& s = *static_cast<OutputStream*>(self);
  const int error = s.blocked_ ? kStreamBlocked : WriteWhole(s.fd_, bytes, size, s.give_up_);
  if (error == 0) return ssize_t(size);
  // The first failure stays: an EIO after ENOSPC leaves ENOSPC.
  if (s.error_ == 0) s.error_ = error;
  s.blocked_ = error == kStreamBlocked;
  errno = error;
  return 0;  // stdio's failure: never a negative count
}

int OutputStream::Seek(void* self, off64_t* offset, int whence) {
  const off64_t at = lseek64(static_cast<OutputStream*>(self)->fd_, *offset, whence);
  // A pipe cannot seek: stdio gets the -1, with lseek64's errno.
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int OutputStream::Close(void* self) {
  OutputStream& s = *static_cast<OutputStream*>(self);
  const int closed = ::close(s.fd_);
  s.fd_ = -1;
  return closed;
}

int OutputStream::close() {
  if (!file_) return error_;
  FILE* file = file_;
  // Cleared so that a second close(), such as the destructor's, only returns error_.
  file_ = nullptr;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  // The flush in fclose goes through Write, so error_ may already hold the cause; errno counts
  // only when it does not.
  if (!closed && error_ == 0) error_ = errno != 0 ? errno : EIO;
  return error_;
}

}  // namespace qx
