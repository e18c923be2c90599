// SPDX-License-Identifier: MIT
// libFuzzer entry: the help-file page reader over arbitrary bytes, handed out
// in chunks of arbitrary sizes; a page never exceeds the panel.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/help_file.h"

namespace {

struct Source {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t chunk;  // bytes per read, 1..64
};

long Read(void* context, void* buffer, size_t bytes) {
  auto* source = static_cast<Source*>(context);
  size_t n = bytes < source->chunk ? bytes : source->chunk;
  if (n > source->size - source->at) n = source->size - source->at;
  std::memcpy(buffer, source->data + source->at, n);
  source->at += n;
  return long(n);
}

void Line(void* context, const uint8_t* text, int length) {
  if (length < 0 || length > qx::kHelpLineColumns) std::abort();
  volatile uint8_t sink = 0;
  for (int i = 0; i < length; ++i) sink = sink ^ text[i];
  ++*static_cast<int*>(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int page = data[0];  // the HelpContext byte
  Source source{data + 2, size - 2, 0, uint8_t(1 + data[1] % 64)};
  int lines = 0;
  const int shown = qx::ReadHelpPage(Read, &source, page, Line, &lines);
  if (shown > qx::kHelpPageLines || (shown >= 0 && shown != lines)) std::abort();
  return 0;
}
