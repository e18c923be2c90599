// SPDX-License-Identifier: MIT
#include "tests/support/event_log.h"

namespace qx::test {

// Each event override appends its kind to `kinds` and its details to the vector for that kind, so
// `kinds` holds the order across kinds and each vector the order within one. The hook before a
// script byte logs nothing, but may end the run by throwing. The queries build fresh lists from
// those vectors and leave the log as it is.
std::vector<std::string> EventLog::message_texts() const {
  std::vector<std::string> out;
  for (const Message& m : messages) out.push_back(m.text);
  return out;
}

std::vector<EventLog::Message> EventLog::messages_with(const std::string& text) const {
  std::vector<Message> out;
  for (const Message& m : messages)
    if (m.text == text) out.push_back(m);
  return out;
}

std::vector<std::string> EventLog::files_opened() const {
  std::vector<std::string> out;
  for (const File& f : files)
    if (f.opened) out.push_back(f.name);
  return out;
}

// A click is a 600 directly followed by a 0, and both are dropped: {600, 0, 440, 0} gives {440,
// 0}. A 600 that comes last, or before another tone, is kept.
std::vector<uint32_t> EventLog::tones_without_clicks() const {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < tones.size(); ++i) {
    if (tones[i] == 600 && i + 1 < tones.size() && tones[i + 1] == 0) {
      ++i;
      continue;
    }
    out.push_back(tones[i]);
  }
  return out;
}

void EventLog::before_script_byte(uint64_t taken, uint16_t position) {
  // Checked before the hook, which therefore does not run for a refused byte. With a limit of 3,
  // taken 0, 1 and 2 pass and 3 throws.
  if (taken >= key_limit) throw KeysExhausted();
  if (on_script_byte) on_script_byte(taken, position);
}

void EventLog::key(uint8_t code, uint16_t position, const char* by, int scan) {
  kinds.emplace_back("key");
  keys.push_back({code, position, by, scan});
}

void EventLog::keyboard_key(uint8_t code, const char* by, int scan) { key(code, 0, by, scan); }

void EventLog::message(const char* text, int from, int to) {
  kinds.emplace_back("message");
  messages.push_back({text, from, to});
}

void EventLog::mix(const uint16_t* increments5, uint16_t units, uint16_t tempo) {
  kinds.emplace_back("mix");
  mixes.push_back({{increments5[0], increments5[1], increments5[2], increments5[3], increments5[4]},
                   units,
                   tempo});
}

void EventLog::tone(uint32_t hz) {
  kinds.emplace_back("tone");
  tones.push_back(hz);
}

void EventLog::help_page(int page, int lines) {
  kinds.emplace_back("help_page");
  help_pages.push_back({page, lines});
}

void EventLog::file(const char* name, const char* path, bool opened) {
  kinds.emplace_back("file");
  files.push_back({name, path, opened});
}

void EventLog::end(int exit_code, const char* how) {
  kinds.emplace_back("end");
  ends.push_back({exit_code, how});
}

}  // namespace qx::test
