// SPDX-License-Identifier: MIT
// Where the program's keys come from. Every command loop reads its keys
// through the calls below; they ask the key source installed in the program
// object (Quavex::keys), which the top of the program chooses: the script
// reader of shell/key_reader.h in the demonstration. Another reader is one
// more KeySource, installed by pointing Quavex::keys at it.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key value: a character code, or 0 with the scan code to follow
  // at the next call.
  virtual uint8_t next_key(Quavex& q) = 0;
  // Whether the key with this scan code counts as held now.
  virtual bool key_held(Quavex& q, uint8_t scan_code) = 0;
  // Whether a key can be read now.
  virtual bool key_waiting(Quavex& q) = 0;
};

uint8_t NextKey(Quavex& q);
// One key value of a dialog: an extended key's 0 is followed by its scan
// code, which is used in its place.
uint8_t ReadKeyValue(Quavex& q);
bool KeyHeld(Quavex& q, uint8_t scan_code);
bool KeyWaiting(Quavex& q);

}  // namespace qx
