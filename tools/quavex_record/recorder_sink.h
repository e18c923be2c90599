// SPDX-License-Identifier: MIT
// The recorder's view of the running program: stops the run at its limits
// before a script byte is taken, and writes every event as one JSON line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/program_events.h"

namespace qx {

class Machine;

class RecorderSink : public ProgramEvents {
 public:
  enum class Stop { None, Rounds, Keys };

  // rounds: stop before byte 0 is taken for the (rounds + 1)-th time;
  // keys: stop before byte keys + 1 is taken (negative: no limit, for both).
  RecorderSink(int64_t rounds, int64_t keys) : rounds_(rounds), keys_(keys) {}

  void attach(const Machine* machine) { machine_ = machine; }
  // The log's lines go to `file`; the errno of its first failed write goes
  // to *error (a closed pipe, a full disk), and the lines after it nowhere.
  void log_to(FILE* file, int* error) { log_ = file, log_error_ = error; }
  void keep_lines(std::vector<std::string>* lines) { lines_ = lines; }
  Stop stopped_by() const { return stop_; }
  // Hands-on mode: the key values the program has read from the keyboard.
  uint64_t keyboard_keys_read() const { return keyboard_keys_read_; }

  void before_script_byte(uint64_t taken, uint16_t position) override;
  void key(uint8_t code, uint16_t position, const char* by, int scan) override;
  void keyboard_key(uint8_t code, const char* by, int scan) override;
  void message(const char* text, int from, int to) override;
  void mix(const uint16_t* increments5, uint16_t units, uint16_t tempo) override;
  void tone(uint32_t hz) override;
  void help_page(int page, int lines) override;
  void file(const char* name, const char* path, bool opened) override;
  void file_saved(const char* name, const char* path, int error) override;
  void end(int exit_code, const char* how) override;

 private:
  bool logging() const { return log_ || lines_; }
  // Starts a line with "t_ms" and "event"; append() adds to it, emit() ends it.
  void begin(const char* event);
  void append(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void append_string(const char* key, const char* text);
  void emit();

  int64_t rounds_;
  int64_t keys_;
  int64_t starts_ = 0;
  uint64_t keyboard_keys_read_ = 0;
  Stop stop_ = Stop::None;
  const Machine* machine_ = nullptr;
  FILE* log_ = nullptr;
  int* log_error_ = nullptr;
  std::vector<std::string>* lines_ = nullptr;
  // Room for the longest line: a file event with a 255-character name and a
  // host path of PATH_MAX bytes, every byte escaped as \u00XX.
  char line_[32768] = {};
  size_t length_ = 0;
};

// Appends text as a JSON string (quotes included) to out; bytes above 127
// become U+0080..U+00FF. Returns the new length (never past capacity - 1).
size_t AppendJsonString(char* out, size_t length, size_t capacity, const char* text);
// The same as a std::string, for the state object.
std::string TextToUtf8(const char* text);

}  // namespace qx
