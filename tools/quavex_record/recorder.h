// SPDX-License-Identifier: MIT
// The recorder: runs the program on the headless host with limits and
// writes what it saw and heard. Used by quavex-record and by the tests.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio/speaker_model.h"
#include "platform/machine/key_input_file.h"
#include "platform/machine/machine.h"
#include "tools/quavex_record/video_scaler.h"

namespace qx {

struct Quavex;

struct RecordOptions {
  std::string dir = ".";
  // Hands-on, where the user's files are saved and loaded when that is not
  // `dir`: the current folder when no --dir is given, as for quavex --edit.
  std::string work_dir;
  // Limits; negative: not given. Without any of the three the run stops
  // after one round.
  int64_t rounds = -1;  // stop before DemoScript byte 0 is taken the (N+1)-th time
  int64_t keys = -1;    // stop before the (N+1)-th byte is taken
  int64_t until_ms = -1;
  struct KeyPress {
    double at_ms;
    uint8_t scan;
  };
  std::vector<KeyPress> press_keys;
  std::vector<uint8_t> hold;
  bool cues_off = false;
  // Hands-on mode (--edit): the keys are those of --press-key, --hold and
  // --input, and the run ends with the program, or 10 s after the last key
  // event when --until-ms gives no other limit.
  bool edit = false;
  std::string input_file;  // timed key events
  std::vector<TimedKey> input;
  std::string script_file;      // a keystroke script in text, in place of the DemoScript
  std::vector<uint8_t> script;  // its bytes (empty: the DemoScript)
  int pass_rate = kDefaultPassRate;
  Speaker speaker = kDefaultSpeaker;
  std::string state_file, screenshot_file, pages_prefix, wav_file, frames_dir, log_file;
  std::string video_file;  // .mp4 or .webm
  VideoSize video_size;
};

// What one recording ended with, for tests that run it in-process.
struct RecordResult {
  int exit_code = 0;                   // what quavex-record exits with
  std::string summary;                 // the summary line, without newline
  nlohmann::json state;                // the --state object
  std::vector<std::string> log_lines;  // the --log lines, without newlines
  uint64_t frames_presented = 0;
};

// Parses the command line. Returns -1 when the run should go on, otherwise
// the exit code (2 after a bad option or a --dir that is not a readable
// directory, with a one-line message on standard error; 0 after --help and
// --version).
int ParseRecordOptions(int argc, const char* const* argv, RecordOptions& out);

// The command: records, writes the files asked for, prints the summary line.
int RunRecorder(const RecordOptions& options);

// The same run in-process, keeping the state and the log lines in memory
// (the files asked for in options are written as well).
RecordResult Record(const RecordOptions& options);

// The state object of a program as it stands.
nlohmann::json StateJson(Quavex& q);

}  // namespace qx
