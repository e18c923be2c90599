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

// What the system's keyboard handler buffers for a key (the US layout), as
// its keyboard service gives it to a program: the character code, or 0 for a
// special key, whose scan code follows. Shift gives the shifted character
// and Ctrl a letter's control code; Alt changes nothing, so that it can be
// held while other keys are typed. Caps Lock and Num Lock are not applied
// (their state is the desktop's): the keypad's keys are the cursor keys.
struct Typed {
  bool buffered;
  uint8_t character;
};

Typed TypedKey(uint8_t scan, bool shift, bool ctrl) {
  static constexpr char kPlain[] =
      "\0\x1b"
      "1234567890-=\b\t"
      "qwertyuiop[]\r\0"
      "asdfghjkl;'`\0\\"
      "zxcvbnm,./\0*\0 ";
  static constexpr char kShifted[] =
      "\0\x1b"
      "!@#$%^&*()_+\b\t"
      "QWERTYUIOP{}\r\0"
      "ASDFGHJKL:\"~\0|"
      "ZXCVBNM<>?\0*\0 ";
  constexpr uint8_t kLast = sizeof(kPlain) - 2;  // 57, Space
  static_assert(sizeof kPlain == sizeof kShifted);
  // The keypad's own characters, whatever the shift state.
  if (scan == 74) return {true, '-'};
  if (scan == 78) return {true, '+'};
  if (scan == 86) return {true, uint8_t(shift ? '|' : '\\')};  // the ISO key beside left Shift
  // The menu key (and the system keys, refused before): the system knows no
  // code for them.
  if (scan >= 91 && scan <= 93) return {false, 0};
  if (scan > kLast) return {true, 0};  // F keys and the cursor block: special keys
  const char plain = kPlain[scan];
  if (ctrl) {
    if (plain >= 'a' && plain <= 'z') return {true, uint8_t(plain - 'a' + 1)};
    switch (plain) {
      case '[':
        return {true, 0x1B};
      case '\\':
        return {true, 0x1C};
      case ']':
        return {true, 0x1D};
      case '6':
        return {true, 0x1E};
      case '-':
        return {true, 0x1F};
      case '2':
        return {true, 0};  // the NUL character, as a special key
      case '\b':
        return {true, 0x7F};
      case '\r':
        return {true, '\n'};
      case ' ':
      case '\t':
      case '\x1b':
        return {true, uint8_t(plain)};
      default:
        return {false, 0};  // Ctrl with another key types nothing
    }
  }
  return {true, uint8_t(shift ? kShifted[scan] : plain)};
}

}  // namespace

void Machine::key_event(uint8_t scan_code) {
  if (in_host_call_ && repeat_call_) {
    if (late_count_ < kPendingKeys) late_keys_[late_count_++] = scan_code;
    return;
  }
  events_.key_input(scan_code);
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
  const bool shift = down_[scan::kLeftShift] || down_[scan::kRightShift];
  const Typed typed = TypedKey(key, shift, down_[scan::kCtrl]);
  if (!typed.buffered) return;
  if (key_count_ == kKeyBufferSize) return;  // the system beeps and drops it
  const int slot = (key_head_ + key_count_) % kKeyBufferSize;
  key_buffer_[slot] = uint16_t(key << 8 | typed.character);
  key_held_with_[slot] =
      uint8_t((down_[scan::kCtrl] ? kTypedWithCtrl : 0) | (down_[scan::kAlt] ? kTypedWithAlt : 0) |
              (shift ? kTypedWithShift : 0));
  ++key_count_;
}

uint16_t Machine::read_key(uint8_t* held) {
  if (held) *held = 0;
  if (key_count_ == 0) return 0;
  const uint16_t key = key_buffer_[key_head_];
  if (held) *held = key_held_with_[key_head_];
  key_head_ = (key_head_ + 1) % kKeyBufferSize;
  --key_count_;
  return key;
}

bool Machine::take_typed(uint8_t scan_code) {
  int kept = 0;
  for (int i = 0; i < key_count_; ++i) {
    const int from = (key_head_ + i) % kKeyBufferSize;
    if (key_buffer_[from] >> 8 == scan_code) continue;
    const int to = (key_head_ + kept++) % kKeyBufferSize;
    key_buffer_[to] = key_buffer_[from];
    key_held_with_[to] = key_held_with_[from];
  }
  const bool taken = kept < key_count_;
  key_count_ = kept;
  return taken;
}

void Machine::give_late_keys() {
  const int count = late_count_;
  late_count_ = 0;
  for (int i = 0; i < count; ++i) {
    if (late_keys_[i] == 0)
      release_all_keys();
    else
      key_event(late_keys_[i]);
  }
}

void Machine::release_all_keys() {
  if (in_host_call_ && repeat_call_) {
    if (late_count_ < kPendingKeys) late_keys_[late_count_++] = 0;
    return;
  }
  // A key pressed while interrupts are off waits in the keyboard and is not
  // down yet: it is released after its press, or it would stay down.
  bool down_after_pending[128];
  for (int key = 0; key < 128; ++key) down_after_pending[key] = down_[key];
  for (int i = 0; i < pending_count_; ++i)
    down_after_pending[pending_keys_[i] & 127] = (pending_keys_[i] & scan::kReleaseBit) == 0;
  for (int key = 1; key < 128; ++key)
    if (down_after_pending[key]) key_event(uint8_t(key | scan::kReleaseBit));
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
