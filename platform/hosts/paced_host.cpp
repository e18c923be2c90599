// SPDX-License-Identifier: MIT
#include "platform/hosts/paced_host.h"

#include "platform/machine/machine.h"

namespace qx {

void PacedHost::start(double wall_ms, bool device) {
  pacer_.start(wall_ms, device);
  last_sleep_ms_ = wall_ms;
  started_ = true;
}

void PacedHost::on_time(Machine& machine) { wait(machine, true); }

void PacedHost::keep_pace(Machine& machine) { wait(machine, false); }

void PacedHost::present(const uint8_t* indices, const uint8_t* palette16, uint64_t) {
  picture_.give(indices, palette16);
}

void PacedHost::present_rows(const uint8_t* indices, const uint8_t* palette16, uint64_t,
                             const bool* rows_changed) {
  picture_.give_rows(indices, palette16, rows_changed);
}

void PacedHost::audio(const int16_t* samples, size_t count) {
  if (!wants_audio()) return;
  pacer_.queued(count);
  queue_sound(samples, count);
}

void PacedHost::key(Machine& machine, uint8_t scan, bool released) {
  if (scan) machine.key_event(released ? uint8_t(scan | scan::kReleaseBit) : scan);
}

void PacedHost::focus_lost(Machine& machine) { machine.release_all_keys(); }

void PacedHost::wait(Machine& machine, bool attend) {
  if (!started_) return;
  pacer_.hurry(!machine.in_graphics());  // nothing to watch yet
  for (;;) {
    double wall = wall_ms();
    between_slices(machine, attend, wall);
    if (attend && picture_.due()) {
      wall = wall_ms();
      // Only a picture that looks new holds the next one back to the
      // display's refresh: a first black picture lets the next through.
      if (wall - last_draw_ms_ >= refresh_ms_ * 0.9) show(wall, machine.now_ms());
    }
    wall = wall_ms();
    report_sound(wall);
    const double remaining = pacer_.wall_ms_for(machine.now_ms(), wall) - wall;
    if (remaining < 1.0) {
      if (wall - last_sleep_ms_ >= timing_.yield_every_ms) rest(0);
      return;
    }
    double slice = remaining < timing_.max_sleep_ms ? remaining : timing_.max_sleep_ms;
    if (attend && picture_.due()) {
      const double until_draw = last_draw_ms_ + refresh_ms_ - wall;
      if (until_draw >= 1.0 && until_draw < slice) slice = until_draw;
    }
    rest(uint32_t(slice));
  }
}

void PacedHost::rest(uint32_t ms) {
  sleep_ms(ms);
  last_sleep_ms_ = wall_ms();
}

void PacedHost::show(double wall, double virtual_ms) {
  picture_.update(update_);
  draw(update_, virtual_ms);
  if (update_.looks_new) last_draw_ms_ = wall;
}

void PacedHost::show_now(double virtual_ms) {
  if (picture_.due()) show(wall_ms(), virtual_ms);
}

}  // namespace qx
