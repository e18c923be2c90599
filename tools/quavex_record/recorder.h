// The recorder: runs the program on the headless host with limits and
// writes what it saw and heard. Used by quavex-record and by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

struct RecordOptions {
  std::string dir = ".";
  int64_t rounds = 1;          // stop before DemoScript byte 0 is taken the (N+1)-th time
  int64_t keys = -1;           // stop before the (N+1)-th byte is taken
  int64_t until_ms = -1;
  struct KeyPress {
    double at_ms;
    uint8_t scan;
  };
  std::vector<KeyPress> press_keys;
  std::vector<uint8_t> hold;
  bool cues_off = false;
  int pass_rate = 60200;
  std::string state_file, screenshot_file, pages_prefix, wav_file, frames_dir, log_file;
};

int RunRecorder(const RecordOptions& options);

}  // namespace qx
