// SPDX-License-Identifier: MIT
// Key events as a user types them, for hands-on runs of the recorder: each
// key pressed and released at its time on the virtual clock, one after the
// other at a steady pace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/key_input_file.h"
#include "tools/quavex_record/recorder.h"

namespace qx::test {

// Scan codes of the keys the tests type (PC set 1).
namespace key {
inline constexpr uint8_t kEsc = 1, kOne = 2, kBackspace = 14, kEnter = 28, kCtrl = 29, kShift = 42,
                         kAlt = 56, kSpace = 57, kF1 = 59, kF9 = 67, kF10 = 68, kHome = 71,
                         kUp = 72, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81,
                         kDel = 83;
}  // namespace key

class Typing {
 public:
  // From `start_ms` on (the editor reads keys from about 6.9 s on), a key
  // every `pace_ms`, each held for 40 ms.
  explicit Typing(double start_ms = 7000, double pace_ms = 300)
      : at_ms_(start_ms), pace_ms_(pace_ms) {}

  Typing& press(uint8_t scan, int times = 1);
  // `scan` pressed while `held` is down (Ctrl+Space, Alt+Right).
  Typing& with(uint8_t held, uint8_t scan, int times = 1);
  // The letters, digits, "_" and "\" of a file name, as typed.
  Typing& type(const std::string& text);
  // A key held down for `ms`, the keyboard repeating it every 33 ms after
  // 250 ms, as a desktop does; with `with`, that key is held down around it.
  Typing& hold(uint8_t scan, double ms, uint8_t with = 0);
  Typing& wait(double ms);

  double now_ms() const { return at_ms_; }
  const std::vector<TimedKey>& keys() const { return keys_; }
  // The input file's text, as quavex --edit --record-input writes it.
  std::string text() const;

 private:
  void event(double at_ms, uint8_t code);
  double at_ms_;
  double pace_ms_;
  std::vector<TimedKey> keys_;
};

// Hands-on mode in `dir`, with these keys.
RecordOptions HandsOnIn(const std::string& dir, const Typing& typing);

}  // namespace qx::test
