// SPDX-License-Identifier: MIT
#include "tools/quavex_record/wav_writer.h"

#include <sys/stat.h>

#include <cerrno>

namespace qx {
namespace {

// Writes mono 16-bit PCM as a WAV file. Opening puts down a header with zero sizes, writing
// appends samples and counts them, and closing goes back to the start to write the header again
// with the real sizes. A failed write is remembered until closing reports it.
void PutLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
}

void FillHeader(uint8_t header[44], int rate, uint32_t data_bytes) {
  const uint8_t text[] = "RIFF....WAVEfmt ....................data";
  for (int i = 0; i < 40; ++i) header[i] = text[i];
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  PutLe(header + 4, 36 + data_bytes, 4);
  PutLe(header + 16, 16, 4);  // fmt chunk size
  PutLe(header + 20, 1, 2);   // PCM
  PutLe(header + 22, 1, 2);   // mono
  PutLe(header + 24, uint32_t(rate), 4);
  PutLe(header + 28, uint32_t(rate) * 2, 4);  // bytes per second
  PutLe(header + 32, 2, 2);                   // block align
  PutLe(header + 34, 16, 2);                  // bits per sample
  PutLe(header + 40, data_bytes, 4);
}

}  // namespace

bool WavWriter::open(const char* path, int sample_rate) {
  close();
  if (const int error = out_.open(path)) {
    errno = error;
    return false;
  }
  sample_rate_ = sample_rate;
  samples_ = 0;
  failed_ = false;
  error_ = 0;
  uint8_t header[44];
  FillHeader(header, sample_rate_, 0);
  if (std::fwrite(header, 1, sizeof header, out_.file()) != sizeof header) fail();
  return !failed_;
}

void WavWriter::write(const int16_t* samples, size_t count) {
  if (!out_.is_open() || failed_) return;  // after a failure the header tells what reached the file
  uint8_t chunk[2 * 1024];
  while (count > 0) {
    const size_t n = count < 1024 ? count : 1024;
    for (size_t i = 0; i < n; ++i) PutLe(chunk + 2 * i, uint16_t(samples[i]), 2);
    errno = 0;
    const size_t put = std::fwrite(chunk, 2, n, out_.file());
    samples_ += put;
    if (put != n) {
      fail();
      return;
    }
    samples += n;
    count -= n;
  }
}

void WavWriter::fail() {
  if (!failed_) error_ = out_.error() ? out_.error() : errno ? errno : EIO;
  failed_ = true;
}

bool WavWriter::close() {
  if (!out_.is_open()) return true;
  FILE* file = out_.file();
  if (std::fflush(file) != 0) fail();
  // The header tells the samples the file holds, also when a write failed
  // on the way (a full disk keeps only part of what was given).
  uint64_t bytes = samples_ * 2;
  struct stat info;
  if (fstat(out_.fd(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 44 &&
      uint64_t(info.st_size) - 44 < bytes)
    bytes = (uint64_t(info.st_size) - 44) & ~uint64_t(1);
  // A RIFF file holds at most 4 GiB; longer recordings keep the largest size.
  const uint32_t data_bytes = bytes > 0xFFFFFFDBull ? 0xFFFFFFDBu : uint32_t(bytes);
  uint8_t header[44];
  FillHeader(header, sample_rate_, data_bytes);
  if (std::fseek(file, 0, SEEK_SET) != 0 ||
      std::fwrite(header, 1, sizeof header, file) != sizeof header)
    fail();
  if (const int error = out_.close(); error != 0) {
    errno = error;
    fail();
  }
  return !failed_;
}

}  // namespace qx
