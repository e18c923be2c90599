// The key reader: every key comes from the DemoScript; a real key ends the
// program. The keyboard hook keeps the table of physically held keys.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

inline constexpr uint8_t kHelpPrefix = 69;

uint8_t NextKey(Quavex& q);
bool KeyHeld(Quavex& q, uint8_t scan_code);
bool KeyWaiting(Quavex& q);
[[noreturn]] void UserStop(Quavex& q);

// The keyboard interrupt's handler; context is the Quavex.
void KeyboardHook(void* context);
void InstallKeyboardHook(Quavex& q);  // clears the KeyDownTable first
void RemoveKeyboardHook(Quavex& q);

}  // namespace qx
