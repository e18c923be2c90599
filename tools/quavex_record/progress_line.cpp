// SPDX-License-Identifier: MIT
#include "tools/quavex_record/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>

namespace qx {
namespace {

__attribute__((format(printf, 4, 5))) void Append(char* line, size_t size, size_t& length,
                                                  const char* format, ...) {
  va_list values;
  va_start(values, format);
  const int written = std::vsnprintf(line + length, size - length, format, values);
  va_end(values);
  if (written > 0) length = std::min(length + size_t(written), size - 1);
}

}  // namespace

ProgressLine::ProgressLine(FILE* out, Limits limits, uint64_t ticks_per_second)
    : out_(out),
      limits_(limits),
      ticks_per_second_(ticks_per_second),
      look_every_ticks_(ticks_per_second / 20),
      next_look_ticks_(isatty(fileno(out)) ? 0 : ~0ull),
      next_draw_(Clock::now() + kFirstShown) {}

void ProgressLine::look(uint64_t now_ticks, uint64_t script_bytes_taken,
                        uint64_t rounds_completed) {
  next_look_ticks_ = now_ticks + look_every_ticks_;
  const Clock::time_point now = Clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + kRedrawn;

  char line[160];
  size_t n = 0;
  Append(line, sizeof line, n, "quavex-record: %.1f",
         double(now_ticks) / double(ticks_per_second_));
  if (limits_.until_ms >= 0)
    Append(line, sizeof line, n, " of %.1f", double(limits_.until_ms) / 1000.0);
  Append(line, sizeof line, n, " s virtual, %llu",
         static_cast<unsigned long long>(rounds_completed));
  if (limits_.rounds >= 0)
    Append(line, sizeof line, n, " of %lld", static_cast<long long>(limits_.rounds));
  Append(line, sizeof line, n, "%s",
         rounds_completed == 1 && limits_.rounds < 0 ? " round" : " rounds");
  if (limits_.keys >= 0)
    Append(line, sizeof line, n, ", %llu of %lld script bytes",
           static_cast<unsigned long long>(script_bytes_taken),
           static_cast<long long>(limits_.keys));
  // Back to the start of the line, the text, the rest of the line cleared.
  std::fprintf(out_, "\r%s\033[K", line);
  std::fflush(out_);
  drawn_ = true;
}

void ProgressLine::finish() {
  if (drawn_) {
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
  }
  drawn_ = false;
  next_look_ticks_ = ~0ull;
}

}  // namespace qx
