// SPDX-License-Identifier: MIT
// What the program reports while it runs, for a recorder's log. The default
// sink ignores everything; the program works the same either way. It hears
// the machine's own events (a file opened) as well, so one sink keeps them
// all in the order they happened.
#pragma once

#include <cstdint>

#include "platform/machine/machine_events.h"

namespace qx {

class ProgramEvents : public MachineEvents {
 public:
  // Before a DemoScript byte is taken; a recorder may throw RecordingLimit.
  // `taken` counts the bytes taken so far over all rounds.
  virtual void before_script_byte(uint64_t /*taken*/, uint16_t /*position*/) {}
  // by: "next_key", "help_prefix" or "key_held" (then scan is the code tested).
  virtual void key(uint8_t /*code*/, uint16_t /*position*/, const char* /*by*/, int /*scan*/) {}
  // A key of the real keyboard in hands-on mode: by "next_key" (the key
  // value read), "key_held" (a held test that found the key with scan code
  // `scan` held) or "help_key" (F9, which showed the help page).
  virtual void keyboard_key(uint8_t /*code*/, const char* /*by*/, int /*scan*/) {}
  virtual void message(const char* /*text*/, int /*from*/, int /*to*/) {}
  virtual void mix(const uint16_t* /*increments5*/, uint16_t /*units*/, uint16_t /*tempo*/) {}
  virtual void tone(uint32_t /*hz*/) {}
  virtual void help_page(int /*page*/, int /*lines*/) {}
  virtual void end(int /*exit_code*/, const char* /*how*/) {}
};

}  // namespace qx
