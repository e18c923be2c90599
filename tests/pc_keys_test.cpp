// SPDX-License-Identifier: MIT
// The one key table of the hosts: a browser's KeyboardEvent.code names and a
// window's USB usages reach the same PC scan codes.
#include "platform/hosts/pc_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qx {
namespace {

TEST(PcKeysTest, PageKeyNamesGiveTheScanCodesOfThePcKeyboard) {
  struct Case {
    const char* code;
    uint16_t usb;
    uint8_t scan;
  };
  const Case cases[] = {
      {"Escape", 0x29, 1},        {"Digit1", 0x1E, 2},
      {"Digit0", 0x27, 11},       {"KeyQ", 0x14, 16},
      {"KeyA", 0x04, 30},         {"KeyM", 0x10, 50},
      {"KeyZ", 0x1D, 44},         {"Enter", 0x28, 28},
      {"NumpadEnter", 0x58, 28},  {"Space", 0x2C, 57},
      {"ControlRight", 0xE4, 29}, {"ShiftLeft", 0xE1, 42},
      {"ShiftRight", 0xE5, 54},   {"AltLeft", 0xE2, 56},
      {"AltRight", 0xE6, 56},     {"F1", 0x3A, 59},
      {"F10", 0x43, 68},          {"F12", 0x45, 88},
      {"Home", 0x4A, 71},         {"ArrowUp", 0x52, 72},
      {"PageUp", 0x4B, 73},       {"ArrowLeft", 0x50, 75},
      {"ArrowRight", 0x4F, 77},   {"End", 0x4D, 79},
      {"ArrowDown", 0x51, 80},    {"PageDown", 0x4E, 81},
      {"Insert", 0x49, 82},       {"Delete", 0x4C, 83},
      {"Numpad8", 0x60, 72},      {"NumpadDecimal", 0x63, 83},
      {"Slash", 0x38, 53},        {"NumpadDivide", 0x54, 53},
      {"Backspace", 0x2A, 14},    {"Tab", 0x2B, 15},
      {"Backquote", 0x35, 41},    {"IntlBackslash", 0x64, 86},
      {"Backslash", 0x31, 43},    {"NumpadMultiply", 0x55, 55},
      {"CapsLock", 0x39, 58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(PcScanCodeForDomCode(c.code), c.scan);
    EXPECT_EQ(PcScanCodeForUsb(c.usb), c.scan);
  }
  // Keys a PC keyboard of the time did not have, and nothing at all.
  for (const char* code : {"MediaPlayPause", "Fn", "keya", "", "F13"})
    EXPECT_EQ(PcScanCodeForDomCode(code), 0) << code;
  EXPECT_EQ(PcScanCodeForDomCode(nullptr), 0);
  EXPECT_EQ(PcScanCodeForUsb(0x68 /* F13 */), 0);
}

// A name or usage listed twice would hide the second key behind the first.
TEST(PcKeysTest, EachKeyNameAndUsageAppearsOnce) {
  std::set<std::string> names;
  std::set<uint16_t> usages;
  for (int i = 0; i < kPcKeyCount; ++i) {
    const PcKey& key = kPcKeys[i];
    EXPECT_NE(key.scan, 0);
    EXPECT_LT(key.scan, 0x80) << "a make code has bit 7 clear";
    EXPECT_TRUE(usages.insert(key.usb).second) << "usage " << key.usb;
    if (key.dom_code) {
      EXPECT_TRUE(names.insert(key.dom_code).second) << key.dom_code;
    }
  }
}

}  // namespace
}  // namespace qx
