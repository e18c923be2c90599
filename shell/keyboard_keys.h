// SPDX-License-Identifier: MIT
// The hands-on key reader: every key comes from the real keyboard, through
// the system's typed-key buffer, in the order typed (with the desktop's key
// repeat); a held key is one the keyboard hook sees down. It is the key
// source of `quavex --edit` (core/key_source.h).
#pragma once

#include <cstdint>

#include "core/key_source.h"

namespace qx {

struct Quavex;

// NextKey waits (sleeping, 10 ms at a time) for a typed key; F9 shows the
// help page of the dialog that is reading and the wait goes on. KeyWaiting
// says whether a key is typed, after a pause of 10 ms when none is, so that
// the main loop's idle iterations come at that pace. KeyHeld is the
// KeyDownTable, and also takes the presses of that key typed meanwhile, so a
// tap shorter than a note still counts and does not act as a key afterwards;
// Ctrl and Alt count as held for the key they were held with.
//
// A close of the window is answered at the next key read: with the Score
// unsaved, the question "File is not saved" first (a second close ends at
// once); a trace under way stops as for Esc.
class KeyboardKeyReader final : public KeySource {
 public:
  uint8_t next_key(Quavex& q) override;
  bool key_held(Quavex& q, uint8_t scan_code) override;
  bool key_waiting(Quavex& q) override;

 private:
  void answer_close(Quavex& q);

  uint8_t second_code_ = 0;  // a special key's scan code, for the next read
  bool has_second_ = false;
  uint8_t typed_with_ = 0;  // the shift states of the key read last
  bool asking_ = false;     // the close question is on the screen
};

}  // namespace qx
