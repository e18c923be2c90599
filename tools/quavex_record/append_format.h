// SPDX-License-Identifier: MIT
// printf onto the end of the text in a fixed buffer, for lines built without
// allocating.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace qx {

// Appends to out[0, length) what `format` makes of `args`, never past
// capacity - 1 bytes (the rest is cut off, as vsnprintf cuts). Returns the
// new length.
[[gnu::format(printf, 4, 0)]] inline size_t AppendFormatV(char* out, size_t length, size_t capacity,
                                                          const char* format, va_list args) {
  const int written = std::vsnprintf(out + length, capacity - length, format, args);
  return written > 0 ? std::min(length + size_t(written), capacity - 1) : length;
}

[[gnu::format(printf, 4, 5)]] inline size_t AppendFormat(char* out, size_t length, size_t capacity,
                                                         const char* format, ...) {
  va_list args;
  va_start(args, format);
  length = AppendFormatV(out, length, capacity, format, args);
  va_end(args);
  return length;
}

}  // namespace qx
