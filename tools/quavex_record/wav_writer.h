// SPDX-License-Identifier: MIT
// A 48 kHz mono 16-bit PCM WAV file written as the audio arrives; the
// header's sizes are filled in when it is closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tools/quavex_record/output_stream.h"

namespace qx {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  bool open(const char* path, int sample_rate);
  void write(const int16_t* samples, size_t count);
  bool close();  // true when every byte reached the file
  bool is_open() const { return out_.is_open(); }
  // A write failed (the samples after it are dropped); error() is its errno
  // (kStreamBlocked for a pipe that blocked at a stop).
  bool failed() const { return failed_; }
  int error() const { return error_; }

 private:
  void fail();

  OutputStream out_;
  int sample_rate_ = 0;
  uint64_t samples_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace qx
