// SPDX-License-Identifier: MIT
#include "tests/support/typing.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qx::test {
namespace {

// Turns typing calls into timed down and up events. `at_ms_` is a cursor at the next key's press;
// each call appends events around it and moves it on. Events are kept in call order and not
// sorted, so the pace must exceed 80 ms for a held key's release to come before the next one's
// press.
constexpr double kHeldMs = 40;
constexpr double kRepeatDelayMs = 250, kRepeatMs = 33;
// Bit 7 marks a release: key 30 goes down as 30 and up as 158.
constexpr uint8_t kRelease = 0x80;

uint8_t ScanOf(char c) {
  static const struct {
    const char* keys;
    uint8_t first;
  } rows[] = {{"1234567890", 2}, {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}};
  // Keys in a row have consecutive codes: 'e' is at index 2 of the row from 16, so 18. strchr also
  // finds the closing zero, hence the test of `c`. Capitals have no key here and throw.
  for (const auto& row : rows)
    if (const char* at = std::strchr(row.keys, c); at && c)
      return uint8_t(row.first + (at - row.keys));
  if (c == '\\') return 43;
  if (c == ' ') return key::kSpace;
  throw std::invalid_argument(std::string("no key for '") + c + "'");
}

}  // namespace

void Typing::event(double at_ms, uint8_t code) {
  keys_.push_back({uint64_t(std::llround(at_ms * 1e6)), code});
}

Typing& Typing::press(uint8_t scan, int times) {
  for (int i = 0; i < times; ++i) {
    event(at_ms_, scan);
    event(at_ms_ + kHeldMs, uint8_t(scan | kRelease));
    at_ms_ += pace_ms_;
  }
  return *this;
}

Typing& Typing::with(uint8_t held, uint8_t scan, int times) {
  event(at_ms_ - 20, held);
  for (int i = 0; i < times; ++i) {
    event(at_ms_, scan);
    event(at_ms_ + kHeldMs, uint8_t(scan | kRelease));
    at_ms_ += pace_ms_;
  }
  // The cursor is already one pace past the last press. With a press at 7000 and a pace of 300
  // this is 7300 - 300 + 60 = 7060, 20 ms after the key's own release.
  event(at_ms_ - pace_ms_ + kHeldMs + 20, uint8_t(held | kRelease));
  return *this;
}

Typing& Typing::type(const std::string& text) {
  for (char c : text) {
    if (c == '_') {
      // Scan code 12 is the "-" key, which gives "_" with Shift.
      with(key::kShift, 12);
      continue;
    }
    press(ScanOf(c));
  }
  return *this;
}

Typing& Typing::hold(uint8_t scan, double ms, uint8_t with) {
  if (with) event(at_ms_ - 20, with);
  event(at_ms_, scan);
  // Repeats are further downs without ups between them. Held for 300 ms, the key repeats at 250
  // and 283.
  for (double t = kRepeatDelayMs; t < ms; t += kRepeatMs) event(at_ms_ + t, scan);
  event(at_ms_ + ms, uint8_t(scan | kRelease));
  if (with) event(at_ms_ + ms + 20, uint8_t(with | kRelease));
  at_ms_ += ms + pace_ms_;
  return *this;
}

Typing& Typing::wait(double ms) {
  at_ms_ += ms;
  return *this;
}

std::string Typing::text() const {
  std::string out;
  for (const TimedKey& k : keys_) {
    char line[64];
    // Six padded digits keep the nanoseconds exact: 7040000005 ns is written as 7040.000005.
    std::snprintf(line, sizeof line, "%llu.%06llu %s %u\n",
                  static_cast<unsigned long long>(k.at_ns / 1000000),
                  static_cast<unsigned long long>(k.at_ns % 1000000),
                  k.code & kRelease ? "up" : "down", unsigned(k.code & 0x7F));
    out += line;
  }
  return out;
}

RecordOptions HandsOnIn(const std::string& dir, const Typing& typing) {
  RecordOptions o;
  o.dir = dir;
  o.edit = true;
  o.input = typing.keys();
  return o;
}

}  // namespace qx::test
