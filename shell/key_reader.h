// The key reader: every key comes from the DemoScript; a real key ends the
// program. The keyboard hook keeps the table of physically held keys.
#pragma once

#include <cstdint>

namespace qx {

struct Quavex;

inline constexpr uint8_t kHelpPrefix = 69;

// Key values the dialogs compare with. After a 0, a special key's scan code
// arrives as the value, so Up, Down, Left and Right share their values with
// the letters H, P, K and M.
namespace keys {
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kEnter = 0x0D;
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kDown = 0x50;
}  // namespace keys

uint8_t NextKey(Quavex& q);
// One key value of a dialog: an extended key's 0 is followed by its scan
// code, which is used in its place.
uint8_t ReadKeyValue(Quavex& q);
bool KeyHeld(Quavex& q, uint8_t scan_code);
bool KeyWaiting(Quavex& q);
[[noreturn]] void UserStop(Quavex& q);

// The keyboard interrupt's handler; context is the Quavex.
void KeyboardHook(void* context);
void InstallKeyboardHook(Quavex& q);  // clears the KeyDownTable first
void RemoveKeyboardHook(Quavex& q);

}  // namespace qx
