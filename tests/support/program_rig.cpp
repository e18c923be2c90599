// SPDX-License-Identifier: MIT
#include "tests/support/program_rig.h"

#include <cstring>

#include "shell/main_loop.h"
#include "sound/pitch.h"

namespace qx::test {

// Builds a machine and a program that report to one log, then gives tests direct access to the
// program's state: its script, Score, voices and file name. The key reader and the machine's
// configuration take raw pointers, so the rig keeps the strings and bytes behind them as members.
// Scripts are bounded through the log, whose hook and key limit stop a run by throwing.
ProgramRig::ProgramRig(RigStart start, const RigOptions& options) : dir_(options.data_dir) {
  MachineConfig config;
  config.pass_rate = options.pass_rate;
  // Points into the member, not into `options`, which may be a temporary that is gone after the
  // constructor call.
  config.data_dir = dir_.c_str();
  work_dir_ = options.work_dir;
  if (!work_dir_.empty()) config.work_dir = work_dir_.c_str();
  config.arg_count = options.arg_count;
  config.stop_at_ms = options.stop_at_ms;
  machine_ = std::make_unique<Machine>(config, options.host ? *options.host : host, log);
  program_ = std::make_unique<ProgramState>(*machine_, log, options.mode);
  if (start != RigStart::Fresh) enter_graphics();
  // Playing needs the screen set up too, so only Fresh skips the step above.
  if (start == RigStart::Playing) PrepareWorkIncrementTable(q());
}

void ProgramRig::enter_graphics() {
  machine_->init_graph();
  machine_->set_active_page(1);
  machine_->set_visual_page(1);
  q().screen.TextPage = 1;
}

// A round begins when the byte at position 0 is about to be taken. For rounds = 2 the first two
// such moments are counted and the third throws, before that byte is taken.
bool ProgramRig::run_rounds(int64_t rounds) {
  int64_t started = 0;
  log.on_script_byte = [&started, rounds](uint64_t, uint16_t position) {
    if (position != 0) return;
    if (started == rounds) throw RecordingLimit{};
    ++started;
  };
  bool stopped = false;
  try {
    RunProgram(q());
  } catch (const RecordingLimit&) {
    stopped = true;
  }
  // The hook refers to the local `started`, so it must not stay set after the return. A hook the
  // test had set before is not restored.
  log.on_script_byte = nullptr;
  return stopped;
}

void ProgramRig::play(const std::vector<uint8_t>& bytes) {
  script_ = bytes;
  // An empty script still gives the reader one byte to point at.
  if (script_.empty()) script_.push_back(0);
  KeyReaderState& reader = q().key_reader;
  reader.Script = script_.data();
  reader.ScriptLength = uint16_t(script_.size());
  reader.ScriptPosition = 0;
  // Lifts the limit that an earlier play_only may have left.
  log.key_limit = UINT64_MAX;
}

void ProgramRig::play_only(const std::vector<uint8_t>& bytes) {
  play(bytes);
  // Set after play(), which resets the limit. The count of bytes taken runs on across scripts: 12
  // taken before and 3 new ones give a limit of 15. An empty script refuses the first read, so the
  // filler 0 is not played.
  log.key_limit = q().key_reader.script_bytes_taken + bytes.size();
}

void ProgramRig::play_only(const std::string& bytes) {
  play_only(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

uint8_t ProgramRig::pixel(int page_index, int x, int y) const {
  return machine_->page_data(page_index)[y * kScreenWidth + x];
}

std::vector<uint8_t> ProgramRig::page(int p) const {
  const uint8_t* d = machine_->page_data(p);
  return std::vector<uint8_t>(d, d + kScreenWidth * kScreenHeight);
}

void ProgramRig::set_accord(int b, int k, int duration, std::initializer_list<int> pitches) {
  ScoreState& score = q().score;
  // Voices without a pitch in the list end up at 0. The list may hold at most kVoices pitches, as
  // the loop below does not check.
  for (int r = 1; r <= kVoices; ++r) score.cell(b, r, k) = 0;
  int v = 1;
  for (int p : pitches) score.cell(b, v++, k) = uint8_t(p);
  score.cell(b, kDurationRow, k) = uint8_t(duration);
}

void ProgramRig::enable_only(const std::vector<int>& voices) {
  for (int v = 1; v <= kVoices; ++v) q().score.VoiceEnabled[v] = false;
  for (int v : voices) q().score.VoiceEnabled[v] = true;
}

std::vector<int> ProgramRig::enabled_voices() const {
  std::vector<int> out;
  for (int v = 1; v <= kVoices; ++v)
    if (q().score.VoiceEnabled[v]) out.push_back(v);
  return out;
}

void ProgramRig::set_name(const std::string& name) {
  char* current = q().files.CurrentFileName;
  // A shorter name is padded with zeros, so nothing of a longer old one remains. The last byte is
  // not written and must already be 0 to end a name that fills the buffer.
  std::strncpy(current, name.c_str(), sizeof q().files.CurrentFileName - 1);
}

std::string ProgramRig::name() const { return q().files.CurrentFileName; }

}  // namespace qx::test
