// SPDX-License-Identifier: MIT
// A program's event sink that keeps every event it hears, by kind and in
// order, for the tests to read; and a hook before each script byte, where a
// test looks at the screen mid-dialog, presses a key or stops the run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program_events.h"

namespace qx::test {

// The test's key bytes ran out: a dialog asked for more keys than expected.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the test's key bytes ran out") {}
};

struct EventLog : ProgramEvents {
  struct Key {
    uint8_t code;
    uint16_t position;
    std::string by;  // "next_key", "help_prefix" or "key_held"
    int scan;        // the scan code tested, for "key_held"
  };
  struct Message {
    std::string text;
    int from;
    int to;
  };
  struct Mix {
    std::array<uint16_t, 5> increments;  // Voice 1 first
    uint16_t units;
    uint16_t tempo;
  };
  struct HelpPage {
    int page;
    int lines;
  };
  struct File {
    std::string name;
    std::string path;
    bool opened;
  };
  struct End {
    int exit_code;
    std::string how;
  };

  std::vector<std::string> kinds;  // every event's kind in order: "key", "message", ...
  std::vector<Key> keys;
  std::vector<Message> messages;
  std::vector<Mix> mixes;
  std::vector<uint32_t> tones;  // 0: the tone stopped
  std::vector<HelpPage> help_pages;
  std::vector<File> files;
  std::vector<End> ends;

  // Called before each script byte is taken, with the bytes taken so far.
  std::function<void(uint64_t taken, uint16_t position)> on_script_byte;
  // Taking more bytes than this throws KeysExhausted.
  uint64_t key_limit = UINT64_MAX;

  // The texts shown, in order.
  std::vector<std::string> message_texts() const;
  std::vector<Message> messages_with(const std::string& text) const;
  // The names of the files that were opened.
  std::vector<std::string> files_opened() const;
  // The tones without the file name entry's 600 Hz key clicks.
  std::vector<uint32_t> tones_without_clicks() const;

  void before_script_byte(uint64_t taken, uint16_t position) override;
  void key(uint8_t code, uint16_t position, const char* by, int scan) override;
  void message(const char* text, int from, int to) override;
  void mix(const uint16_t* increments5, uint16_t units, uint16_t tempo) override;
  void tone(uint32_t hz) override;
  void help_page(int page, int lines) override;
  // Hands-on mode's keys, logged as keys of the script are, position 0.
  void keyboard_key(uint8_t code, const char* by, int scan) override;
  void file(const char* name, const char* path, bool opened) override;
  void end(int exit_code, const char* how) override;
};

}  // namespace qx::test
