// SPDX-License-Identifier: MIT
// The keyboard: the interrupt with its scan code, the program's hook in front
// of the system's handler, and the system's typed-key buffer.
#include "platform/machine/machine.h"

namespace qx {

namespace {

// The shift-state keys, and the system keys that the PC's keyboard handler
// knows no character or code for: the system buffers nothing for them (a
// desktop's own shortcuts begin with a system key).
bool TypesNothing(uint8_t scan) {
  switch (scan) {
    case scan::kCtrl:
    case scan::kLeftShift:
    case scan::kRightShift:
    case scan::kAlt:
    case scan::kCapsLock:
    case scan::kNumLock:
    case scan::kScrollLock:
    case scan::kLeftSystem:
    case scan::kRightSystem:
      return true;
    default:
      return false;
  }
}

// The character a key types without shift states (0 for special keys).
uint8_t TypedCharacter(uint8_t scan) {
  static constexpr char kRow[] =
      "\0\x1b"
      "1234567890-=\b\t"
      "qwertyuiop[]\r\0"
      "asdfghjkl;'`\0\\"
      "zxcvbnm,./\0*\0 ";
  return scan < sizeof(kRow) - 1 ? uint8_t(kRow[scan]) : 0;
}

}  // namespace

void Machine::key_event(uint8_t scan_code) {
  if (interrupts_enabled_) {
    deliver_key(scan_code);
    return;
  }
  // The keyboard keeps what the program cannot take now; a full queue drops.
  if (pending_count_ < kPendingKeys) pending_keys_[pending_count_++] = scan_code;
}

void Machine::deliver_key(uint8_t scan) {
  port60_ = scan;
  const uint8_t key = scan & 127;
  const bool release = (scan & scan::kReleaseBit) != 0;
  down_[key] = !release;
  if (keyboard_hook_) keyboard_hook_(keyboard_context_);
  // The system's own handler, which the hook passes the interrupt on to.
  if (release || TypesNothing(key)) return;
  if (key_count_ == kKeyBufferSize) return;  // the system beeps and drops it
  key_buffer_[(key_head_ + key_count_) % kKeyBufferSize] = uint16_t(key << 8 | TypedCharacter(key));
  ++key_count_;
}

uint16_t Machine::read_key() {
  if (key_count_ == 0) return 0;
  const uint16_t key = key_buffer_[key_head_];
  key_head_ = (key_head_ + 1) % kKeyBufferSize;
  --key_count_;
  return key;
}

void Machine::release_all_keys() {
  for (int key = 1; key < 128; ++key)
    if (down_[key]) key_event(uint8_t(key | scan::kReleaseBit));
}

// A key held down before the hook was installed is seen by the program all
// the same: the keyboard repeats a held key (typematic), so the hook soon
// gets its make code. The machine stands for that first repeat by showing the
// hook every held key once, as soon as interrupts allow, without typing it
// into the system's buffer a second time.
void Machine::install_keyboard_hook(KeyboardHook hook, void* context) {
  keyboard_hook_ = hook;
  keyboard_context_ = context;
  announce_pending_ = true;
  if (interrupts_enabled_) announce_held_keys();
}

void Machine::remove_keyboard_hook() {
  keyboard_hook_ = nullptr;
  keyboard_context_ = nullptr;
  announce_pending_ = false;
}

void Machine::announce_held_keys() {
  announce_pending_ = false;
  if (!keyboard_hook_) return;
  for (int key = 1; key < 128; ++key) {
    if (!down_[key]) continue;
    port60_ = uint8_t(key);
    keyboard_hook_(keyboard_context_);
  }
}

}  // namespace qx
