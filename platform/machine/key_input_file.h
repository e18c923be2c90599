// SPDX-License-Identifier: MIT
// Key events in time as text, one a line: "T down SCAN" or "T up SCAN", T the
// virtual time in milliseconds (a decimal fraction allowed) and SCAN a set-1
// scan code from 1 to 127; blank lines and "#" comments are skipped, and the
// times never decrease. A "down" without an "up" in between is the
// keyboard's repeat. `quavex --edit --record-input` writes them and
// `quavex-record --input` plays them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

struct TimedKey {
  uint64_t at_ns;  // the virtual time, in nanoseconds (millionths of a millisecond)
  uint8_t code;    // set-1 make code, bit 7 set on a release
};

// The first clock tick at or after the key's time.
uint64_t TimedKeyTick(const TimedKey& key, uint64_t ticks_per_second);

// Reads a whole file; on a fault `message` is one line: "PATH:LINE: what".
bool ReadKeyInputFile(const std::string& path, std::vector<TimedKey>& keys, std::string& message);
bool ParseKeyInput(const std::string& text, std::vector<TimedKey>& keys, int& line,
                   std::string& what);

// The line of an event at clock tick `ticks` ("T down SCAN\n"), with T
// written so that it reads back as that very tick: T is the tick's time
// rounded down to a nanosecond, and TimedKeyTick rounds up. Writes at most
// `size` bytes; returns the length.
int FormatKeyInputLine(char* out, size_t size, uint64_t ticks, uint64_t ticks_per_second,
                       uint8_t code);

}  // namespace qx
