// SPDX-License-Identifier: MIT
#include "core/key_source.h"

#include "core/quavex.h"

namespace qx {

// Forwards key requests to whichever source q.keys points at.
uint8_t NextKey(Quavex& q) { return q.keys->next_key(q); }

uint8_t ReadKeyValue(Quavex& q) {
  const uint8_t key = NextKey(q);
  // The second read belongs here, or the scan code would pass for the next key.
  return key == 0 ? NextKey(q) : key;
}

bool KeyHeld(Quavex& q, uint8_t scan_code) { return q.keys->key_held(q, scan_code); }

bool KeyWaiting(Quavex& q) { return q.keys->key_waiting(q); }

}  // namespace qx
