// SPDX-License-Identifier: MIT
// The key reader: every key comes from the DemoScript; a real key ends the
// program. Its calls are declared for every dialog in core/keys.h; this is
// its own section of the program's state.
#pragma once

#include <cstdint>

#include "core/keys.h"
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

// A real key was pressed: the program ends with exit code 0.
[[noreturn]] void UserStop(Quavex& q);

}  // namespace qx
