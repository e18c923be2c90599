// SPDX-License-Identifier: MIT
#include "shell/key_reader.h"

#include "core/keys.h"
#include "core/program_end.h"
#include "core/quavex.h"
#include "files/help_viewer.h"
#include "shell/demo_script.h"

namespace qx {
namespace {

const uint8_t* ScriptBytes(const Quavex& q) {
  return q.key_reader.Script ? q.key_reader.Script : DemoScript;
}

// Takes the byte at ScriptPosition; every byte taken passes here, so the
// recorder can stop before it and the log sees it.
uint8_t TakeScriptByte(Quavex& q, const char* by, int scan) {
  KeyReaderState& r = q.key_reader;
  const uint16_t position = r.ScriptPosition;
  q.events.before_script_byte(r.script_bytes_taken, position);
  const uint8_t code = ScriptBytes(q)[position];
  if (position == 0) ++r.script_starts;
  ++r.script_bytes_taken;
  r.ScriptPosition = uint16_t(position + 1) >= r.ScriptLength ? 0 : uint16_t(position + 1);
  q.events.key(code, position, by, scan);
  return code;
}

void StopIfRealKey(Quavex& q) {
  if (q.m.key_waiting()) UserStop(q);
}

}  // namespace

uint8_t ScriptKeyReader::next_key(Quavex& q) {
  const bool help = ScriptBytes(q)[q.key_reader.ScriptPosition] == kHelpPrefix;
  uint8_t key = TakeScriptByte(q, help ? "help_prefix" : "next_key", 0);
  if (help) {
    // The prefix is no key: the byte after it is, once the page was shown.
    key = TakeScriptByte(q, "next_key", 0);
    HelpViewer(q);
  }
  StopIfRealKey(q);
  q.m.pause_ms(10);
  return key;
}

bool ScriptKeyReader::key_held(Quavex& q, uint8_t scan_code) {
  bool held = false;
  if (ScriptBytes(q)[q.key_reader.ScriptPosition] == scan_code) {
    TakeScriptByte(q, "key_held", scan_code);
    held = true;
  }
  StopIfRealKey(q);
  return held;
}

bool ScriptKeyReader::key_waiting(Quavex& q) {
  StopIfRealKey(q);
  return true;
}

void UserStop(Quavex& q) { EndProgram(q, 0, "user_stop"); }

}  // namespace qx
