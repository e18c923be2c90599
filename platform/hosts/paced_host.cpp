// SPDX-License-Identifier: MIT
#include "platform/hosts/paced_host.h"

#include <algorithm>
#include <cmath>

#include "platform/machine/machine.h"

namespace qx {

namespace {
double FrameMs(uint64_t frame) { return double(frame) * 1000.0 / Machine::kFramesPerSecond; }
}  // namespace

void PacedHost::start(double wall_ms, bool device) {
  pacer_.start(wall_ms, device, timing_.lag_ms);
  last_sleep_ms_ = wall_ms;
  started_ = true;
}

void PacedHost::on_time(Machine& machine) { wait(machine, true); }

void PacedHost::keep_pace(Machine& machine) { wait(machine, false); }

void PacedHost::present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) {
  picture_.give(indices, palette16);
  frame_ = frame;
}

void PacedHost::present_rows(const uint8_t* indices, const uint8_t* palette16, uint64_t frame,
                             const bool* rows_changed) {
  picture_.give_rows(indices, palette16, rows_changed);
  frame_ = frame;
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
  const bool hurried = pacer_.hurrying();
  pacer_.hurry(!machine.in_graphics());  // nothing to watch yet
  // The first wait with something to watch lasts until the clock has caught
  // up with the hurried start; what there is to see is drawn at once.
  const bool start_ends = hurried && !pacer_.hurrying();
  // Only where the program goes on does the clock's lead reach what is heard
  // and how late keys are read; inside a long pause or a speaker loop
  // nothing the program does depends on it.
  const double ahead =
      attend && machine.wait_ends_now() ? timing_.ahead_ms : timing_.ahead_inside_ms;
  bool catching_up = false;  // asleep until the clock's time
  for (;;) {
    double wall = wall_ms();
    between_slices(machine, attend, wall);
    wall = wall_ms();
    report_sound(wall);
    const double due = pacer_.wall_ms_for(machine.now_ms(), wall);
    // When to draw the picture waiting, if in this wait: never before
    // its time, so the sleep before it is rounded up.
    double draw_at = picture_.due() ? draw_time(machine, wall, start_ends) : -1;
    if (draw_at >= 0 && draw_at <= wall && refreshed(wall)) {
      show(wall, machine.now_ms());
      draw_at = -1;
    }
    double slice = std::max(1.0, std::ceil(draw_at - wall));
    if (draw_at < 0) {
      // Nothing to draw: the clock may stand ahead of its time, up to what
      // the host allows, before the wait sleeps it back there.
      slice = due - wall;
      if (slice < (catching_up || ahead < 1.0 ? 1.0 : ahead)) {
        if (wall - last_sleep_ms_ >= timing_.yield_every_ms) rest(0);
        return;
      }
      catching_up = true;
    }
    rest(uint32_t(slice < timing_.max_sleep_ms ? slice : timing_.max_sleep_ms));
  }
}

// A picture is drawn when its frame is due, or, to keep to the display's
// refresh, a little later: only while it is still the machine's picture,
// before the clock's next frame begins, and holding the program at most
// kMaxHoldMs past its own time; otherwise in a later wait.
double PacedHost::draw_time(const Machine& machine, double wall, bool start_ends) const {
  if (start_ends || pacer_.hurrying()) return refreshed(wall) ? wall : -1;
  const double due = pacer_.wall_ms_at(FrameMs(frame_));
  const double refresh = last_draw_ms_ + refresh_ms_ * kRefreshShare;
  if (refresh <= due) return due;
  const double next_frame = pacer_.wall_ms_at(FrameMs(machine.frame_index() + 1));
  const double held = pacer_.wall_ms_at(machine.now_ms()) + kMaxHoldMs;
  return refresh + 1.0 < next_frame && refresh < held ? refresh : -1;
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
