// SPDX-License-Identifier: MIT
#include "tools/quavex_record/progress_line.h"

#include <unistd.h>

#include "tools/quavex_record/append_format.h"

namespace qx {

// Redraws one status line in place, throttled twice: update() compares virtual ticks and calls
// look() about every twentieth of a virtual second, and look() draws only once the wall clock has
// reached next_draw_. When out is not a terminal, the next look is set to the largest tick value,
// so nothing is drawn. finish() sets the same value, which ends drawing for good.
ProgressLine::ProgressLine(FILE* out, Limits limits, uint64_t ticks_per_second)
    : out_(out),
      limits_(limits),
      ticks_per_second_(ticks_per_second),
      look_every_ticks_(ticks_per_second / 20),
      next_look_ticks_(isatty(fileno(out)) ? 0 : ~0ull),
      next_draw_(Clock::now() + kFirstShown) {}

void ProgressLine::look(uint64_t now_ticks, uint64_t script_bytes_taken,
                        uint64_t rounds_completed) {
  // Counted from now_ticks, not from the previous mark, so a long jump of the virtual clock causes
  // one look and not a burst of them.
  next_look_ticks_ = now_ticks + look_every_ticks_;
  const Clock::time_point now = Clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + kRedrawn;

  char line[160];
  size_t n = AppendFormat(line, 0, sizeof line, "quavex-record: %.1f",
                          double(now_ticks) / double(ticks_per_second_));
  if (limits_.until_ms >= 0)
    n = AppendFormat(line, n, sizeof line, " of %.1f", double(limits_.until_ms) / 1000.0);
  n = AppendFormat(line, n, sizeof line, " s virtual, %llu",
                   static_cast<unsigned long long>(rounds_completed));
  if (limits_.rounds >= 0)
    n = AppendFormat(line, n, sizeof line, " of %lld", static_cast<long long>(limits_.rounds));
  n = AppendFormat(line, n, sizeof line, "%s",
                   rounds_completed == 1 && limits_.rounds < 0 ? " round" : " rounds");
  if (limits_.keys >= 0)
    n = AppendFormat(line, n, sizeof line, ", %llu of %lld script bytes",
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
  // The destructor calls finish() again; with drawn_ cleared, that call leaves alone whatever was
  // printed in between.
  drawn_ = false;
  next_look_ticks_ = ~0ull;
}

}  // namespace qx
