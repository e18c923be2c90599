// SPDX-License-Identifier: MIT
// An output the recorder writes in place as it goes (the log and the WAV): a
// stdio stream whose every write reaches the file whole or fails, with its
// errno, by the safe writer's rules for a write in place
// (platform/machine/safe_file.h). A regular file never gives up: a write
// that a signal interrupts is tried again. Anything else may block as long
// as its reader pleases (a pipe whose reader has stopped reading, a FIFO
// that nobody opens): its open and its writes wait on across the signals
// that interrupt them, until a stop of the run ends the wait
// (StopWaitsOver(), platform/hosts/stop_signals.h). The output then fails
// with kStreamBlocked, and so does every write after.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

#include "platform/machine/safe_file.h"

namespace qx {

// What went wrong with an output, in words: errno's, or for kStreamBlocked
// that the output blocked and was left unfinished.
const char* OutputErrorText(int error);

class OutputStream {
 public:
  OutputStream() = default;
  ~OutputStream() { close(); }
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Opens `path` from its start (created, or cut to nothing): 0 or the
  // errno (kStreamBlocked for a FIFO that nobody opened before the stop).
  int open(const char* path);
  bool is_open() const { return file_ != nullptr; }
  FILE* file() const { return file_; }
  int fd() const { return fd_; }
  // The first write that failed, 0 while none has.
  int error() const { return error_; }
  // Flushes and closes: 0, or the first failure.
  int close();

 private:
  static ssize_t Write(void* self, const char* bytes, size_t size);
  static int Seek(void* self, off64_t* offset, int whence);
  static int Close(void* self);

  FILE* file_ = nullptr;
  int fd_ = -1;
  GiveUpWaitFn give_up_ = nullptr;  // for an output that may block
  bool blocked_ = false;            // given up: every write fails at once
  int error_ = 0;
};

}  // namespace qx
