// Clock, interrupts, keyboard, timer tick and files of the emulated machine.
#include "platform/machine.h"

#include "platform/host.h"

namespace qx {

// Keeps the emulated machine's clock as a count of ticks and gives the host control whenever a
// wait is asked for. Waits are turned into a target tick for advance_to, which moves the clock and
// then calls the host through sync. Frames are counted from the same ticks, 70 to the second.
Machine::Machine(const MachineConfig& config, Host& host, EventSink& events)
    : config_(config), host_(host), events_(events), audio_(config.pass_rate) {
  audio_.set_output(&host);
}

double Machine::now_ms() const { return double(ticks_) * 1000.0 / double(ticks_per_second()); }

// A target already passed leaves the clock where it is, but the host is still called.
void Machine::advance_to(uint64_t target) {
  if (target > ticks_) ticks_ = target;
  sync();
}

void Machine::sync() { host_.on_time(*this); }

// Widened to 64 bits before multiplying, as the product can pass 32 bits; a part of a tick is
// dropped.
void Machine::pause_ms(uint32_t ms) { advance_to(ticks_ + uint64_t(ms) * ticks_per_second() / 1000); }

// Multiplying first keeps rounding from adding up: at 1000000 ticks a second frame 3 starts at
// 42857, not at 3 times 14285.
uint64_t Machine::frame_ticks(uint64_t frame) const { return frame * ticks_per_second() / 70; }
uint64_t Machine::frame_index() const { return ticks_ * 70 / ticks_per_second(); }
void Machine::wait_retrace() { advance_to(frame_ticks(frame_index() + 1)); }

void Machine::out_port61(uint8_t value) { port61_ = value; }
void Machine::set_tone_divisor(uint16_t divisor) { tone_divisor_ = divisor; }
void Machine::disable_interrupts() { interrupts_enabled_ = false; }
void Machine::enable_interrupts() {
  audio_.flush_slots();
  interrupts_enabled_ = true;
  // Comes after the flag is set, so the host's work runs with interrupts enabled.
  sync();
}

// Holds one hook: a second install replaces the first.
void Machine::install_keyboard_hook(KeyboardHook hook, void* context) {
  keyboard_hook_ = hook;
  keyboard_context_ = context;
}
void Machine::remove_keyboard_hook() { keyboard_hook_ = nullptr; }
uint16_t Machine::read_key() { return 0; }
void Machine::key_event(uint8_t) {}
void Machine::release_all_keys() {}
void Machine::install_tick_hook(TickHook hook, void* context) {
  tick_hook_ = hook;
  tick_context_ = context;
}
void Machine::remove_tick_hook() { tick_hook_ = nullptr; }
void Machine::spend_counting_pass() {}
int Machine::open_file(const char*) { return -1; }
long Machine::read_file(int, void*, size_t) { return -1; }
void Machine::close_file(int) {}
bool Machine::file_accepts_writing(const char*) { return false; }

void Machine::deliver_key(uint8_t) {}
void Machine::run_pending_interrupts() {}
void Machine::fire_timer_ticks() {}
bool Machine::resolve_path(const char*, char*, size_t) const { return false; }

}  // namespace qx
