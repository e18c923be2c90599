// SPDX-License-Identifier: MIT
// One line on a terminal that tells how far a long recording has come: the
// virtual time recorded, the rounds completed and the limits it runs to.
// Nothing at all when standard error is not a terminal, and nothing for a
// run that ends within a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace qx {

class ProgressLine {
 public:
  // The limits the run heads for (negative: none).
  struct Limits {
    int64_t rounds = -1;
    int64_t keys = -1;
    int64_t until_ms = -1;
  };

  // Shown on `out` only when it is a terminal.
  ProgressLine(FILE* out, Limits limits, uint64_t ticks_per_second);
  ~ProgressLine() { finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Called at every step of the clock: costs a comparison, and a look at
  // the wall clock only every 50 ms of virtual time.
  void update(uint64_t now_ticks, uint64_t script_bytes_taken, uint64_t rounds_completed) {
    if (now_ticks >= next_look_ticks_) look(now_ticks, script_bytes_taken, rounds_completed);
  }
  // Takes the line away, so what follows starts on a clean line.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstShown{1000}, kRedrawn{250};
  void look(uint64_t now_ticks, uint64_t script_bytes_taken, uint64_t rounds_completed);

  FILE* out_;
  Limits limits_;
  uint64_t ticks_per_second_;
  uint64_t look_every_ticks_;
  uint64_t next_look_ticks_;  // never, when not shown
  Clock::time_point next_draw_;
  bool drawn_ = false;
};

}  // namespace qx
