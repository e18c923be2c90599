// SPDX-License-Identifier: MIT
// The keyboard hook: in the keyboard interrupt it keeps the KeyDownTable of
// the physically held keys, before the system's own handler takes the key.
#include "core/keys.h"
#include "core/quavex.h"

namespace qx {

void KeyboardHook(void* context) {
  Quavex& q = *static_cast<Quavex*>(context);
  const uint8_t code = q.m.in_port60();
  // A byte above 128 is a release (the release bit set on a scan code).
  if (code <= scan::kReleaseBit)
    q.KeyDownTable[code] = 1;
  else
    q.KeyDownTable[code - scan::kReleaseBit] = 0;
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
