// SPDX-License-Identifier: MIT
// The keys of a PC keyboard as set-1 scan codes, for every host: a window's
// keys come as USB HID usages (SDL's scancodes are those), a web page's as
// KeyboardEvent.code names. One table serves both.
#pragma once

#include <cstdint>

namespace qx {

struct PcKey {
  uint8_t scan;          // set-1 make code
  uint16_t usb;          // USB HID usage on the keyboard page (0x07)
  const char* dom_code;  // KeyboardEvent.code, or nullptr when another row has it
};

// Every key the table knows, in scan-code order.
extern const PcKey kPcKeys[];
extern const int kPcKeyCount;

// 0 for a key the PC keyboard has no code for.
uint8_t PcScanCodeForUsb(uint16_t usb_usage);
uint8_t PcScanCodeForDomCode(const char* dom_code);

}  // namespace qx
