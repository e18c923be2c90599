// SPDX-License-Identifier: MIT
// A fresh program on a fresh headless machine, for every test that runs the
// program's code: it keeps every event (log), plays exact key bytes, and
// works in a data directory of the test's choice.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/headless_host.h"
#include "platform/machine/machine.h"
#include "shell/program_state.h"
#include "tests/support/event_log.h"

namespace qx::test {

// How far the program is set up when the test starts.
enum class RigStart {
  Fresh,     // nothing has run: graphics off, the state as the program object starts
  OnScreen,  // the editor's screen between commands, without the start-up sequence:
             // graphics on, both pages cleared, page 1 active and shown, TextPage 1
  Playing,   // OnScreen, and the pitch tables ready for playback as the start-up leaves them
};

struct RigOptions {
  std::string data_dir = QX_DATA_DIR;
  int pass_rate = kDefaultPassRate;
  int arg_count = 0;        // command-line arguments of the program
  int64_t stop_at_ms = -1;  // the first wait that reaches it throws RecordingLimit
  // Another host than the rig's own headless one; the machine then runs on it
  // alone, and the rig's `host` sees nothing.
  Host* host = nullptr;
  Mode mode = Mode::Demonstration;
  std::string work_dir = "";  // the user's files (hands-on); "": the data directory
};

class ProgramRig {
 public:
  explicit ProgramRig(RigStart start = RigStart::Fresh, const RigOptions& options = {});
  ProgramRig(const ProgramRig&) = delete;
  ProgramRig& operator=(const ProgramRig&) = delete;

  HeadlessHost host;
  EventLog log;

  Machine& m() { return *machine_; }
  const Machine& m() const { return *machine_; }
  Quavex& q() { return program_->q; }
  const Quavex& q() const { return program_->q; }
  const std::string& dir() const { return dir_; }

  // What RigStart::OnScreen sets up, for a test that starts Fresh.
  void enter_graphics();

  // Runs the program from its start through `rounds` whole rounds of its
  // script, stopping as the next would begin (as the recorder's --rounds
  // does). False when the program ended on its own before that.
  bool run_rounds(int64_t rounds);

  // The key reader plays these bytes, then starts them over.
  void play(const std::vector<uint8_t>& bytes);
  // Exactly these bytes: one more key read throws KeysExhausted.
  void play_only(const std::vector<uint8_t>& bytes);
  void play_only(const std::string& bytes);

  uint8_t pixel(int page, int x, int y) const;
  std::vector<uint8_t> page(int p) const;

  // Column k of Block b: the DurationCode and the pitches of Voices 1, 2, ...
  void set_accord(int b, int k, int duration, std::initializer_list<int> pitches);
  void enable_only(const std::vector<int>& voices);
  std::vector<int> enabled_voices() const;
  void set_name(const std::string& name);  // CurrentFileName
  std::string name() const;

 private:
  std::string dir_;
  std::string work_dir_;
  std::unique_ptr<Machine> machine_;
  std::unique_ptr<ProgramState> program_;
  std::vector<uint8_t> script_;
};

}  // namespace qx::test
