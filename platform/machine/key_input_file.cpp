// SPDX-License-Identifier: MIT
#include "platform/machine/key_input_file.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/machine/safe_file.h"
#include "platform/machine/shown_text.h"

namespace qx {
namespace {

constexpr uint64_t kNsPerMs = 1000000;
constexpr uint64_t kNsPerSecond = 1000000000;
constexpr uint8_t kReleaseBit = 0x80;

// "MS" or "MS.FRACTION", from 0 up, to whole nanoseconds (rounded up, so a
// time between two ticks still means the later one).
bool ParseMs(const std::string& text, uint64_t& ns) {
  const size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  // Digits are required on both sides of a point, so "5." and ".5" both fail.
  if (whole.empty() || (point != std::string::npos && fraction.empty())) return false;
  for (char c : whole + fraction)
    if (c < '0' || c > '9') return false;
  uint64_t ms = 0;
  // Twelve digits keep the whole part below 10^12 ms, so the product with kNsPerMs stays below
  // 10^18 and fits in 64 bits.
  if (whole.size() > 12 ||
      std::from_chars(whole.data(), whole.data() + whole.size(), ms).ec != std::errc())
    return false;
  uint64_t part = 0;
  // Six fraction digits are the nanoseconds of a millisecond; missing ones count as 0, so "1.5"
  // gives part = 500000.
  for (size_t i = 0; i < 6; ++i)
    part = part * 10 + uint64_t(i < fraction.size() ? fraction[i] - '0' : 0);
  // A nonzero digit past the sixth rounds up: "0.0000001" becomes 1 ns. After "0.9999999" part is
  // 1000000, which the sum below carries into the next millisecond.
  if (fraction.find_first_not_of('0', 6) != std::string::npos) ++part;
  ns = ms * kNsPerMs + part;
  return true;
}

}  // namespace

uint64_t TimedKeyTick(const TimedKey& key, uint64_t ticks_per_second) {
  // The product can exceed 64 bits, hence the wider type.
  const unsigned __int128 scaled = (unsigned __int128)key.at_ns * ticks_per_second;
  return uint64_t((scaled + kNsPerSecond - 1) / kNsPerSecond);
}

// On failure `line` is the 1-based number of the faulty line, and `keys` still holds the events
// read before it.
bool ParseKeyInput(const std::string& text, std::vector<TimedKey>& keys, int& line,
                   std::string& what) {
  keys.clear();
  std::istringstream in(text);
  std::string row;
  line = 0;
  uint64_t last = 0;
  while (std::getline(in, row)) {
    ++line;
    if (const size_t hash = row.find('#'); hash != std::string::npos) row.erase(hash);
    std::istringstream words(row);
    std::string time, kind, scan, extra;
    if (!(words >> time)) continue;
    if (!(words >> kind >> scan) || words >> extra) {
      what = "an event is \"T down SCAN\" or \"T up SCAN\"";
      return false;
    }
    TimedKey key{};
    if (!ParseMs(time, key.at_ns)) {
      what = "the time is milliseconds from 0 up, not '" + ShownText(time) + "'";
      return false;
    }
    // Equal times pass, so several keys may change at one moment, in file order.
    if (key.at_ns < last) {
      what = "the time " + ShownText(time) + " is before the event on the line above";
      return false;
    }
    if (kind != "down" && kind != "up") {
      what = "'down' or 'up' expected, not '" + ShownText(kind) + "'";
      return false;
    }
    int code = 0;
    const auto [stop, error] = std::from_chars(scan.data(), scan.data() + scan.size(), code);
    // The check of `stop` refuses trailing characters such as "12x"; the range refuses "-5", which
    // from_chars parses.
    if (error != std::errc() || stop != scan.data() + scan.size() || code < 1 || code > 127) {
      what = "the scan code is a number from 1 to 127, not '" + ShownText(scan) + "'";
      return false;
    }
    // Scan code 30 is stored as 30 for "down" and as 158 for "up".
    key.code = uint8_t(kind == "up" ? code | kReleaseBit : code);
    last = key.at_ns;
    keys.push_back(key);
  }
  return true;
}

bool ReadKeyInputFile(const std::string& path, std::vector<TimedKey>& keys, std::string& message) {
  std::string text;
  if (const int error = ReadWholeFile(path.c_str(), text)) {
    message = path + ": cannot read: " + std::strerror(error);
    return false;
  }
  int line = 0;
  std::string what;
  if (ParseKeyInput(text, keys, line, what)) return true;
  message = path + ":" + std::to_string(line) + ": " + what;
  return false;
}

int FormatKeyInputLine(char* out, size_t size, uint64_t ticks, uint64_t ticks_per_second,
                       uint8_t code) {
  // At 3 ticks a second, tick 1 becomes 333333333 ns, which TimedKeyTick rounds back up to 1. This
  // holds for rates up to 10^9; the rate must not be 0.
  const uint64_t ns = uint64_t((unsigned __int128)ticks * kNsPerSecond / ticks_per_second);
  // Zero padding keeps 5 ns as ".000005". A result of `size` or more means the line was cut short.
  return std::snprintf(out, size, "%" PRIu64 ".%06" PRIu64 " %s %u\n", ns / kNsPerMs, ns % kNsPerMs,
                       code & kReleaseBit ? "up" : "down", unsigned(code & ~kReleaseBit & 0xFF));
}

}  // namespace qx
