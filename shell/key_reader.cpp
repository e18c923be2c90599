#include "shell/key_reader.h"

#include "shell/demo_script.h"
#include "shell/program.h"
#include "shell/quavex.h"

namespace qx {
uint8_t NextKey(Quavex& q) {
  q.m.events().before_script_byte(q.script_bytes_taken, q.ScriptPosition);
  const uint8_t* script = q.Script ? q.Script : DemoScript;
  uint8_t k = script[q.ScriptPosition];
  q.ScriptPosition = (q.ScriptPosition + 1) % q.ScriptLength;
  ++q.script_bytes_taken;
  q.m.pause_ms(10);
  return k;
}
bool KeyHeld(Quavex&, uint8_t) { return false; }
bool KeyWaiting(Quavex&) { return true; }
void UserStop(Quavex& q) { EndProgram(q, 0, "user_stop"); }
void InstallKeyboardHook(Quavex&) {}
void RemoveKeyboardHook(Quavex&) {}
}  // namespace qx
