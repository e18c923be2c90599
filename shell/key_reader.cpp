#include "shell/key_reader.h"

#include "files/help_viewer.h"
#include "shell/demo_script.h"
#include "shell/program.h"
#include "shell/quavex.h"

namespace qx {
namespace {

const uint8_t* ScriptBytes(const Quavex& q) { return q.Script ? q.Script : DemoScript; }

// Takes the byte at ScriptPosition; every byte taken passes here, so the
// recorder can stop before it and the log sees it.
uint8_t TakeScriptByte(Quavex& q, const char* by, int scan) {
  const uint16_t position = q.ScriptPosition;
  q.m.events().before_script_byte(q.script_bytes_taken, position);
  const uint8_t code = ScriptBytes(q)[position];
  if (position == 0) ++q.script_starts;
  ++q.script_bytes_taken;
  q.ScriptPosition = uint16_t(position + 1) >= q.ScriptLength ? 0 : uint16_t(position + 1);
  q.m.events().key(code, position, by, scan);
  return code;
}

void StopIfRealKey(Quavex& q) {
  if (q.m.key_waiting()) UserStop(q);
}

}  // namespace

uint8_t NextKey(Quavex& q) {
  const bool help = ScriptBytes(q)[q.ScriptPosition] == kHelpPrefix;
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

uint8_t ReadKeyValue(Quavex& q) {
  const uint8_t key = NextKey(q);
  return key == 0 ? NextKey(q) : key;
}

bool KeyHeld(Quavex& q, uint8_t scan_code) {
  bool held = false;
  if (ScriptBytes(q)[q.ScriptPosition] == scan_code) {
    TakeScriptByte(q, "key_held", scan_code);
    held = true;
  }
  StopIfRealKey(q);
  return held;
}

bool KeyWaiting(Quavex& q) {
  StopIfRealKey(q);
  return true;
}

void UserStop(Quavex& q) { EndProgram(q, 0, "user_stop"); }

void KeyboardHook(void* context) {
  Quavex& q = *static_cast<Quavex*>(context);
  const uint8_t code = q.m.in_port60();
  if (code <= 128)
    q.KeyDownTable[code] = 1;
  else
    q.KeyDownTable[code - 128] = 0;
}

void InstallKeyboardHook(Quavex& q) {
  for (auto& down : q.KeyDownTable) down = 0;
  const bool enabled = q.m.interrupts_enabled();
  q.m.disable_interrupts();
  q.m.install_keyboard_hook(KeyboardHook, &q);
  q.keyboard_hook_installed = true;
  if (enabled) q.m.enable_interrupts();
}

void RemoveKeyboardHook(Quavex& q) {
  if (!q.keyboard_hook_installed) return;
  const bool enabled = q.m.interrupts_enabled();
  q.m.disable_interrupts();
  q.m.remove_keyboard_hook();
  q.keyboard_hook_installed = false;
  if (enabled) q.m.enable_interrupts();
}

}  // namespace qx
