// SPDX-License-Identifier: MIT
// The keys of the PC keyboard by their set-1 scan codes, the one home of the
// codes that the machine's keyboard and the program name. A key event is its
// make code, with kReleaseBit set when the key goes up. (How a window's or a
// page's keys become these codes is the key table, platform/hosts/pc_keys.h.)
#pragma once

#include <cstdint>

namespace qx::scan {

inline constexpr uint8_t kReleaseBit = 0x80;

inline constexpr uint8_t kEsc = 1;
inline constexpr uint8_t kKeyOne = 2;  // the key "1"
inline constexpr uint8_t kCtrl = 29;
inline constexpr uint8_t kLeftShift = 42;
inline constexpr uint8_t kRightShift = 54;
inline constexpr uint8_t kAlt = 56;
inline constexpr uint8_t kCapsLock = 58;
inline constexpr uint8_t kF1 = 59;  // F1 to F5 follow each other
inline constexpr uint8_t kF5 = 63;
inline constexpr uint8_t kF6 = 64;
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kNumLock = 69;
inline constexpr uint8_t kScrollLock = 70;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kLeftSystem = 91;  // the Windows (Super, Command) keys of newer keyboards
inline constexpr uint8_t kRightSystem = 92;

}  // namespace qx::scan
