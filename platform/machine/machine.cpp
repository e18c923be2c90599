// SPDX-License-Identifier: MIT
// Clock, interrupts, speaker and timer tick of the emulated machine.
#include "platform/machine/machine.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/host.h"

namespace qx {

namespace {
constexpr uint64_t kNever = ~0ull;
constexpr uint64_t kPitClocksPerTimerTick = 65536;  // channel 0 at its slowest rate
// The frame a tick lies in: the largest n with n * tps / 70 <= tick.

uint64_t FrameOf(uint64_t tick, uint64_t ticks_per_second) {
  return (uint64_t(Machine::kFramesPerSecond) * (tick + 1) - 1) / ticks_per_second;
}
}  // namespace

Machine::Machine(const MachineConfig& config, Host& host, MachineEvents& events)
    : config_(config), host_(host), events_(events), audio_(config.pass_rate, config.speaker) {
  audio_.set_output(&sound_);
  // The first tick at or after the limit, so a wait of exactly that many ms
  // reaches it for every pass rate; a limit beyond the clock's range is none.
  if (config_.stop_at_ms >= 0 &&
      uint64_t(config_.stop_at_ms) <= (kNever - 999) / ticks_per_second())
    stop_tick_ = (uint64_t(config_.stop_at_ms) * ticks_per_second() + 999) / 1000;
  next_timer_tick_ = timer_tick_time(1);
}

double Machine::now_ms() const { return double(ticks_) * 1000.0 / double(ticks_per_second()); }

// ---- clock ----------------------------------------------------------------

void Machine::pause_ms(uint32_t ms) {
  // The remainder (in thousandths of a tick) is carried, so many short
  // pauses add up to exactly one long one whatever the pass rate.
  const uint64_t scaled = uint64_t(ms) * ticks_per_second() + ms_remainder_;
  ms_remainder_ = scaled % 1000;
  advance_to(ticks_ + scaled / 1000);
}

uint64_t Machine::frame_ticks(uint64_t frame) const {
  return frame * ticks_per_second() / kFramesPerSecond;
}

uint64_t Machine::frame_index() const { return FrameOf(ticks_, ticks_per_second()); }

void Machine::wait_retrace() { advance_to(frame_ticks(frame_index() + 1)); }

void Machine::advance_to(uint64_t target) {
  if (target > stop_tick_) target = stop_tick_;
  wait_end_ = target;
  // Frame by frame, so that the host hears, shows and delivers keys at the
  // pace of the display even through a long pause.
  do {
    const uint64_t boundary = frame_ticks(frame_index() + 1);
    if (target > ticks_) ticks_ = target < boundary ? target : boundary;
    process_due();
    if (close_ == Close::Requested) {
      close_ = Close::Thrown;
      throw HostClosed{close_signal_};
    }
    // The limit's time reached, or a stop the host asked for meanwhile.
    if (ticks_ >= stop_tick_) throw RecordingLimit{};
  } while (ticks_ < target);
}

void Machine::stop_at_limit() {
  wait_end_ = ticks_;
  process_due();
  throw RecordingLimit{};
}

void Machine::sync() {
  wait_end_ = ticks_;
  process_due();
}

void Machine::request_close(int signal_number) {
  if (signal_number == 0 && close_ == Close::None && close_asks_) {
    close_ = Close::Asked;
    return;
  }
  if (close_ != Close::None && close_ != Close::Asked) return;
  close_ = Close::Requested;
  close_signal_ = signal_number;
}

void Machine::request_stop() {
  if (ticks_ < stop_tick_) stop_tick_ = ticks_;
}

void Machine::process_due() {
  fire_timer_ticks();
  if (interrupts_enabled_) run_pending_interrupts();
  present_due_frame();
  catch_up_audio();
  processed_ticks_ = ticks_;
  repeat_call_ = ticks_ == last_host_tick_;
  last_host_tick_ = ticks_;
  if (!repeat_call_) give_late_keys();
  struct InHost {
    bool& flag;
    explicit InHost(bool& f) : flag(f) { flag = true; }
    ~InHost() { flag = false; }
  } in_host(in_host_call_);
  host_.on_time(*this);
}

void Machine::present_due_frame() {
  if (!host_.wants_frames()) {
    // Nobody looks: when somebody does, everything shown is new to them.
    view_changed_ = true;
    presented_any_ = false;
    return;
  }
  const bool palette_differs =
      !presented_any_ || std::memcmp(presented_palette_, palette_, sizeof palette_) != 0;
  if (!view_changed_ && !palette_differs && dirty_first_[0] > dirty_last_[0] &&
      dirty_first_[1] > dirty_last_[1])
    return;
  // Frame n starts at frame_ticks(n); a boundary in (processed, now] shows
  // what has been drawn since, once.
  const uint64_t before = FrameOf(processed_ticks_, ticks_per_second());
  const uint64_t now = frame_index();
  if (now == before) return;
  // Only the rows shown that were drawn on are composed, and drawing that
  // leaves the picture as it was (a cursor put back in place) is no new
  // frame for the host.
  const bool changed = refresh_frame() || palette_differs;
  view_changed_ = false;
  dirty_first_[0] = dirty_first_[1] = 0;
  dirty_last_[0] = dirty_last_[1] = -1;
  if (!changed) return;
  std::memcpy(presented_palette_, palette_, sizeof palette_);
  presented_any_ = true;
  host_.present_rows(frame_, palette_, before + 1, rows_changed_);
}

// Brings the rows of the shown picture that may have changed up to date;
// returns whether any did.
bool Machine::refresh_frame() {
  std::fill(rows_changed_, rows_changed_ + kScreenHeight, false);
  if (!graphics_) {  // text mode shows colour 0
    if (std::all_of(frame_, frame_ + sizeof frame_, [](uint8_t p) { return p == 0; })) return false;
    std::memset(frame_, 0, sizeof frame_);
    std::fill(rows_changed_, rows_changed_ + kScreenHeight, true);
    return true;
  }
  bool changed = false;
  Band bands[2];
  shown_bands(bands);
  for (const Band& b : bands) {
    int first = 0, last = b.count - 1;
    if (!view_changed_) {
      first = std::max(first, dirty_first_[b.page]);
      last = std::min(last, dirty_last_[b.page]);
    }
    // Row by row: a large copy between the pages often changes few rows.
    for (int row = first; row <= last; ++row) {
      uint8_t* to = frame_ + size_t(b.line + row) * kScreenWidth;
      const uint8_t* from = pages_[b.page] + size_t(row) * kScreenWidth;
      if (std::memcmp(to, from, kScreenWidth) == 0) continue;
      std::memcpy(to, from, kScreenWidth);
      rows_changed_[b.line + row] = changed = true;
    }
  }
  return changed;
}

void Machine::touch_rows(int page, int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, kScreenHeight - 1);
  if (first > last) return;
  page &= 1;
  dirty_first_[page] =
      dirty_first_[page] > dirty_last_[page] ? first : std::min(dirty_first_[page], first);
  dirty_last_[page] = std::max(dirty_last_[page], last);
}

void Machine::catch_up_audio() {
  audio_.flush_slots();
  audio_.catch_up(ticks_, port61_, tone_divisor_, tone_origin_);
  keep_pace();
}

void Machine::pace_sound() {
  sound_taken_ = false;
  if (!interrupts_enabled_) host_.keep_pace(*this);
}

void Machine::Sound::take(const int16_t* samples, size_t count) {
  machine_.sound_taken_ = true;
  machine_.host_.audio(samples, count);
}

bool Machine::Sound::listening() const { return machine_.host_.wants_audio(); }

uint64_t Machine::next_event_tick() const {
  uint64_t next = frame_ticks(frame_index() + 1);
  if (tick_hook_ && next_timer_tick_ < next) next = next_timer_tick_;
  if (stop_tick_ < next) next = stop_tick_;
  return next;
}

// ---- speaker and tone generator ---------------------------------------------

void Machine::out_port61(uint8_t value) {
  catch_up_audio();
  port61_ = value;
}

void Machine::set_tone_divisor(uint16_t divisor) {
  catch_up_audio();
  tone_divisor_ = divisor;
  tone_origin_ = ticks_;
}

void Machine::disable_interrupts() {
  catch_up_audio();
  interrupts_enabled_ = false;
}

void Machine::enable_interrupts() {
  audio_.flush_slots();
  keep_pace();
  fire_timer_ticks();  // the ticks that passed while they were off
  interrupts_enabled_ = true;
  sync();
}

// ---- timer tick ---------------------------------------------------------------

uint64_t Machine::timer_tick_time(uint64_t index) const {
  return index * kPitClocksPerTimerTick * ticks_per_second() / uint64_t(kPitClock);
}

void Machine::fire_timer_ticks() {
  while (next_timer_tick_ <= ticks_) {
    ++timer_ticks_;
    next_timer_tick_ = timer_tick_time(timer_ticks_ + 1);
    // With interrupts off the interrupt controller keeps one request; the
    // rest are lost and the system clock falls behind.
    if (!interrupts_enabled_)
      timer_tick_latched_ = true;
    else if (tick_hook_)
      tick_hook_(tick_context_);
  }
}

void Machine::install_tick_hook(TickHook hook, void* context) {
  tick_hook_ = hook;
  tick_context_ = context;
}

void Machine::remove_tick_hook() {
  tick_hook_ = nullptr;
  tick_context_ = nullptr;
}

void Machine::spend_counting_pass() {
  // One counting pass costs five eighths of a slot.
  counting_fraction_ += 5;
  ticks_ += counting_fraction_ / kCountingPassesPerFiveSlots;
  counting_fraction_ %= kCountingPassesPerFiveSlots;
  if (ticks_ >= next_event_tick()) advance_to(ticks_);
}

void Machine::run_pending_interrupts() {
  if (timer_tick_latched_) {
    timer_tick_latched_ = false;
    if (tick_hook_) tick_hook_(tick_context_);
  }
  if (pending_count_ > 0) {
    // Delivery may queue nothing new (interrupts are on), so one pass empties it.
    const int count = pending_count_;
    pending_count_ = 0;
    for (int i = 0; i < count; ++i) deliver_key(pending_keys_[i]);
  }
  if (announce_pending_) announce_held_keys();
}

}  // namespace qx
