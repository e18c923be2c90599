// SPDX-License-Identifier: MIT
// Keys as the program reads them: the key values the commands and dialogs
// compare with (the scan codes are the machine's, platform/machine/scan_codes.h),
// and the keyboard hook with its KeyDownTable. The keys themselves are read
// through core/key_source.h.
#pragma once

#include <cstdint>

#include "platform/machine/scan_codes.h"

namespace qx {

struct Quavex;

// The script byte that announces a help page ("E").
inline constexpr uint8_t kHelpPrefix = 69;

// Key values: an ordinary key's character code, or, after a 0, a special
// key's scan code. So Up, Down, Left and Right share their values with the
// letters H, P, K and M.
namespace keys {
inline constexpr uint8_t kDurationUp = 2;    // a shorter note value
inline constexpr uint8_t kDurationDown = 3;  // a longer note value
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kEnter = 0x0D;
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kSpace = 0x20;
inline constexpr uint8_t kUp = scan::kUp;
inline constexpr uint8_t kLeft = scan::kLeft;
inline constexpr uint8_t kRight = scan::kRight;
inline constexpr uint8_t kDown = scan::kDown;
// The Cyrillic letters (code page 866) that a Russian layout types on the R
// and S keys, capital and small: the commands of those keys take them too.
inline constexpr uint8_t kCyrillicOnRCapital = 138;
inline constexpr uint8_t kCyrillicOnRSmall = 170;
inline constexpr uint8_t kCyrillicOnSCapital = 155;
inline constexpr uint8_t kCyrillicOnSSmall = 235;
}  // namespace keys

// ---- the keyboard hook ------------------------------------------------------
// The keyboard interrupt's handler; context is the Quavex.
void KeyboardHook(void* context);
void InstallKeyboardHook(Quavex& q);  // clears the KeyDownTable first
void RemoveKeyboardHook(Quavex& q);   // safe to repeat

}  // namespace qx
