// SPDX-License-Identifier: MIT
#include "shell/keyboard_keys.h"

#include "core/keys.h"
#include "core/program_end.h"
#include "core/quavex.h"
#include "files/help_viewer.h"
#include "files/menus.h"
#include "platform/machine/graphics_types.h"

namespace qx {
namespace {

// How often a key read looks at the keyboard while none is typed: the pace
// of the demonstration's key reader, which pauses 10 ms after every key.
constexpr uint32_t kPollMs = 10;
// A held test lets this much time pass, so that a loop of tests (the
// transposition's, while the key "1" is held) waits on the clock and hears
// the keyboard, instead of spinning.
constexpr uint32_t kHeldTestMs = 1;
constexpr uint8_t kHelpKey = 67;  // F9

uint8_t TypedWithFor(uint8_t scan_code) {
  if (scan_code == scan::kCtrl) return Machine::kTypedWithCtrl;
  if (scan_code == scan::kAlt) return Machine::kTypedWithAlt;
  return 0;
}

}  // namespace

void KeyboardKeyReader::answer_close(Quavex& q) {
  if (!q.m.close_asked() || asking_) return;
  // The question takes the message line and the help context for a moment;
  // the dialog that was reading gets both back.
  SavedImage line;
  q.m.set_active_page(1);
  q.m.get_image(0, 1, kScreenWidth - 1, 9, line);
  const uint8_t context = q.HelpContext;
  asking_ = true;
  const bool go = ConfirmUnsaved(q);
  asking_ = false;
  if (go) EndProgram(q, 0, "window_closed");
  q.m.decline_close();
  q.HelpContext = context;
  q.m.put_image(0, 1, line, PutMode::Copy);
}

uint8_t KeyboardKeyReader::next_key(Quavex& q) {
  if (has_second_) {
    has_second_ = false;
    q.events.keyboard_key(second_code_, "next_key", second_code_);
    q.m.pause_ms(kPollMs);
    return second_code_;
  }
  for (;;) {
    answer_close(q);
    if (!q.m.key_waiting()) {
      q.m.pause_ms(kPollMs);
      continue;
    }
    const uint16_t key = q.m.read_key(&typed_with_);
    const uint8_t character = uint8_t(key & 0xFF), scan_code = uint8_t(key >> 8);
    if (character == 0 && scan_code == kHelpKey) {
      q.events.keyboard_key(0, "help_key", scan_code);
      HelpViewer(q);
      continue;
    }
    if (character == 0) {
      has_second_ = true;
      second_code_ = scan_code;
    }
    q.events.keyboard_key(character, "next_key", scan_code);
    q.m.pause_ms(kPollMs);
    return character;
  }
}

bool KeyboardKeyReader::key_held(Quavex& q, uint8_t scan_code) {
  q.m.pause_ms(kHeldTestMs);
  bool held = q.KeyDownTable[scan_code] != 0 || (typed_with_ & TypedWithFor(scan_code)) != 0;
  if (q.m.take_typed(scan_code)) held = true;
  if (scan_code == scan::kEsc && q.m.close_asked() && !asking_) held = true;
  if (held) q.events.keyboard_key(scan_code, "key_held", scan_code);
  return held;
}

bool KeyboardKeyReader::key_waiting(Quavex& q) {
  typed_with_ = 0;  // a new iteration of the main loop: the last key is done
  answer_close(q);
  if (q.m.key_waiting()) return true;
  q.m.pause_ms(kPollMs);
  return q.m.key_waiting();
}

}  // namespace qx
