// SPDX-License-Identifier: MIT
// The demonstration's key reader: every key comes from the script (the
// DemoScript unless another is given), and a real key ends the program. It is
// the key source the program's dialogs read through (core/key_source.h); its
// place in the script is its own section of the program's state.
#pragma once

#include <cstdint>

#include "core/key_source.h"
#include "shell/demo_script.h"

namespace qx {

struct Quavex;

struct KeyReaderState {
  // The key bytes the reader plays: the DemoScript unless a test plays its own.
  const uint8_t* Script = nullptr;  // nullptr: DemoScript
  uint16_t ScriptLength = kDemoScriptLength;
  uint16_t ScriptPosition = 0;
  uint64_t script_bytes_taken = 0;  // over all rounds
  uint64_t script_starts = 0;       // times byte 0 was taken
};

// Whole rounds of the script taken so far.
inline uint64_t RoundsCompleted(const KeyReaderState& r) {
  return r.ScriptLength ? r.script_bytes_taken / r.ScriptLength : 0;
}

// NextKey takes the next script byte (a help prefix shows the page of the
// dialog reading, then takes the key after it) and pauses 10 ms; KeyHeld
// takes the next byte only when it is the scan code asked about; all three
// end the program at a real key.
class ScriptKeyReader final : public KeySource {
 public:
  uint8_t next_key(Quavex& q) override;
  bool key_held(Quavex& q, uint8_t scan_code) override;
  bool key_waiting(Quavex& q) override;
};

// A real key was pressed: the program ends with exit code 0.
[[noreturn]] void UserStop(Quavex& q);

}  // namespace qx
