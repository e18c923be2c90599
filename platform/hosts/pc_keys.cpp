// SPDX-License-Identifier: MIT
#include "platform/hosts/pc_keys.h"

#include <cstring>

namespace qx {

// The grey keys that a real keyboard sends behind an E0 prefix give their
// plain code, as the system's handler reads them; so do both Ctrl, Alt and
// Enter keys. The ISO key left of Enter (#~) shares the code of Backslash.
const PcKey kPcKeys[] = {
    // clang-format off
    {1, 0x29, "Escape"},
    {2, 0x1E, "Digit1"}, {3, 0x1F, "Digit2"}, {4, 0x20, "Digit3"}, {5, 0x21, "Digit4"},
    {6, 0x22, "Digit5"}, {7, 0x23, "Digit6"}, {8, 0x24, "Digit7"}, {9, 0x25, "Digit8"},
    {10, 0x26, "Digit9"}, {11, 0x27, "Digit0"},
    {12, 0x2D, "Minus"}, {13, 0x2E, "Equal"}, {14, 0x2A, "Backspace"}, {15, 0x2B, "Tab"},
    {16, 0x14, "KeyQ"}, {17, 0x1A, "KeyW"}, {18, 0x08, "KeyE"}, {19, 0x15, "KeyR"},
    {20, 0x17, "KeyT"}, {21, 0x1C, "KeyY"}, {22, 0x18, "KeyU"}, {23, 0x0C, "KeyI"},
    {24, 0x12, "KeyO"}, {25, 0x13, "KeyP"},
    {26, 0x2F, "BracketLeft"}, {27, 0x30, "BracketRight"},
    {28, 0x28, "Enter"}, {28, 0x58, "NumpadEnter"},
    {29, 0xE0, "ControlLeft"}, {29, 0xE4, "ControlRight"},
    {30, 0x04, "KeyA"}, {31, 0x16, "KeyS"}, {32, 0x07, "KeyD"}, {33, 0x09, "KeyF"},
    {34, 0x0A, "KeyG"}, {35, 0x0B, "KeyH"}, {36, 0x0D, "KeyJ"}, {37, 0x0E, "KeyK"},
    {38, 0x0F, "KeyL"},
    {39, 0x33, "Semicolon"}, {40, 0x34, "Quote"}, {41, 0x35, "Backquote"},
    {42, 0xE1, "ShiftLeft"}, {43, 0x31, "Backslash"}, {43, 0x32, nullptr},
    {44, 0x1D, "KeyZ"}, {45, 0x1B, "KeyX"}, {46, 0x06, "KeyC"}, {47, 0x19, "KeyV"},
    {48, 0x05, "KeyB"}, {49, 0x11, "KeyN"}, {50, 0x10, "KeyM"},
    {51, 0x36, "Comma"}, {52, 0x37, "Period"}, {53, 0x38, "Slash"}, {53, 0x54, "NumpadDivide"},
    {54, 0xE5, "ShiftRight"}, {55, 0x55, "NumpadMultiply"}, {55, 0x46, "PrintScreen"},
    {56, 0xE2, "AltLeft"}, {56, 0xE6, "AltRight"}, {57, 0x2C, "Space"}, {58, 0x39, "CapsLock"},
    {59, 0x3A, "F1"}, {60, 0x3B, "F2"}, {61, 0x3C, "F3"}, {62, 0x3D, "F4"}, {63, 0x3E, "F5"},
    {64, 0x3F, "F6"}, {65, 0x40, "F7"}, {66, 0x41, "F8"}, {67, 0x42, "F9"}, {68, 0x43, "F10"},
    {69, 0x53, "NumLock"}, {70, 0x47, "ScrollLock"},
    {71, 0x4A, "Home"}, {71, 0x5F, "Numpad7"}, {72, 0x52, "ArrowUp"}, {72, 0x60, "Numpad8"},
    {73, 0x4B, "PageUp"}, {73, 0x61, "Numpad9"}, {74, 0x56, "NumpadSubtract"},
    {75, 0x50, "ArrowLeft"}, {75, 0x5C, "Numpad4"}, {76, 0x5D, "Numpad5"},
    {77, 0x4F, "ArrowRight"}, {77, 0x5E, "Numpad6"}, {78, 0x57, "NumpadAdd"},
    {79, 0x4D, "End"}, {79, 0x59, "Numpad1"}, {80, 0x51, "ArrowDown"}, {80, 0x5A, "Numpad2"},
    {81, 0x4E, "PageDown"}, {81, 0x5B, "Numpad3"}, {82, 0x49, "Insert"}, {82, 0x62, "Numpad0"},
    {83, 0x4C, "Delete"}, {83, 0x63, "NumpadDecimal"},
    {86, 0x64, "IntlBackslash"}, {87, 0x44, "F11"}, {88, 0x45, "F12"},
    {91, 0xE3, "MetaLeft"}, {92, 0xE7, "MetaRight"}, {93, 0x65, "ContextMenu"},
    // clang-format on
};
// Counted here because the header declares the array without a size, so sizeof works only where
// the rows can be seen. Rows added or removed change the count by themselves.
const int kPcKeyCount = int(sizeof kPcKeys / sizeof kPcKeys[0]);

// Walks the rows and returns the first match. Each usage stands in one row, so the order of rows
// doesn't affect the result, but several usages may share a scan code: 0x28 and 0x58 both give 28,
// so the code alone doesn't tell which key it was.
uint8_t PcScanCodeForUsb(uint16_t usb_usage) {
  for (const PcKey& key : kPcKeys)
    if (key.usb == usb_usage) return key.scan;
  // No row has scan code 0, so 0 is free to mean a key outside the table, such as usage 0x48.
  return 0;
}

// Names are compared exactly, letter case included: "KeyA" gives 30, "keya" gives 0. A null name
// also gives 0.
uint8_t PcScanCodeForDomCode(const char* dom_code) {
  if (!dom_code) return 0;
  // The row for usage 0x32 has no name, and strcmp must not be given a null pointer, so the name
  // is tested first. "Backslash" reaches the same code, 43, through the row before it.
  for (const PcKey& key : kPcKeys)
    if (key.dom_code && std::strcmp(key.dom_code, dom_code) == 0) return key.scan;
  return 0;
}

}  // namespace qx
