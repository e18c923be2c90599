// SPDX-License-Identifier: MIT
#include "platform/hosts/headless_host.h"

#include <cmath>

#include "platform/machine/machine.h"

namespace qx {

void HeadlessHost::schedule_key(double press_ms, double release_ms, uint8_t scan_code) {
  add_event(press_ms, uint8_t(scan_code & 127));
  add_event(release_ms, uint8_t(scan_code | scan::kReleaseBit));
}

void HeadlessHost::hold_key(uint8_t scan_code) { add_event(0, uint8_t(scan_code & 127)); }

// Kept in time order; events of the same time stay in the order given.
void HeadlessHost::add_event(double at_ms, uint8_t code) {
  if (event_count_ == kMaxEvents) return;
  int i = event_count_++;
  while (i > next_event_ && events_[i - 1].at_ms > at_ms) {
    events_[i] = events_[i - 1];
    --i;
  }
  events_[i] = {at_ms, code};
}

void HeadlessHost::on_time(Machine& machine) {
  // An event is due at the first tick at or after its time.
  const double ticks_per_ms = double(machine.ticks_per_second()) / 1000.0;
  while (next_event_ < event_count_) {
    const KeyEvent& event = events_[next_event_];
    const double due = std::ceil(event.at_ms * ticks_per_ms - 1e-6);
    if (double(machine.now_ticks()) < due) break;
    ++next_event_;
    machine.key_event(event.code);
  }
  while (next_played_ < played_count_ &&
         machine.now_ticks() >= TimedKeyTick(played_[next_played_], machine.ticks_per_second()))
    machine.key_event(played_[next_played_++].code);
}

void HeadlessHost::present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) {
  ++frames_;
  if (frame_fn_) frame_fn_(frame_context_, indices, palette16, frame);
}

void HeadlessHost::audio(const int16_t* samples, size_t count) {
  if (audio_fn_) audio_fn_(audio_context_, samples, count);
}

}  // namespace qx
