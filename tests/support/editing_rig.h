// A fresh editor on a fresh headless machine that keeps what it played and
// showed, with helpers to set up Accords and to feed exact key bytes.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/program_events.h"
#include "platform/headless_host.h"
#include "platform/machine.h"
#include "shell/program.h"
#include "sound/pitch.h"

namespace qx::test {

struct Heard : ProgramEvents {
  struct Mix {
    uint16_t increments[5];
    uint16_t units;
    uint16_t tempo;
  };
  std::vector<uint32_t> tones;  // 0: the tone stopped
  std::vector<Mix> mixes;
  std::vector<std::string> messages;
  // Called before each key byte is taken: a look at the screen mid-dialog.
  std::function<void(uint16_t position)> on_script_byte;

  void before_script_byte(uint64_t, uint16_t position) override {
    if (on_script_byte) on_script_byte(position);
  }
  void mix(const uint16_t* increments5, uint16_t units, uint16_t tempo) override {
    Mix m{{}, units, tempo};
    std::memcpy(m.increments, increments5, sizeof m.increments);
    mixes.push_back(m);
  }
  void tone(uint32_t hz) override { tones.push_back(hz); }
  void message(const char* text, int, int) override { messages.emplace_back(text); }
};

struct EditingRig {
  static constexpr int kMaxKeys = 64;

  HeadlessHost host;
  Heard heard;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<Program> program;
  uint8_t keys[kMaxKeys] = {};

  // Graphics on with page 1 active and shown, as the editor runs between
  // commands; the pitch tables ready for playback.
  EditingRig() {
    MachineConfig config;
    config.data_dir = QX_DATA_DIR;
    machine = std::make_unique<Machine>(config, host, heard);
    program = std::make_unique<Program>(*machine, heard);
    machine->init_graph();
    machine->set_active_page(1);
    machine->set_visual_page(1);
    program->q.screen.TextPage = 1;
    PrepareWorkIncrementTable(q());
  }

  Quavex& q() { return program->q; }
  Machine& m() { return *machine; }

  // The key reader plays exactly these bytes (then starts them over).
  void play(const std::vector<uint8_t>& bytes) {
    size_t n = 0;
    for (uint8_t b : bytes) keys[n++] = b;
    program->q.key_reader.Script = keys;
    program->q.key_reader.ScriptLength = static_cast<uint16_t>(n);
    program->q.key_reader.ScriptPosition = 0;
  }

  // Column k of Block b: the DurationCode and the pitches of Voices 1..5.
  void set_accord(int b, int k, int duration, std::initializer_list<int> pitches) {
    for (int r = 1; r <= kVoices; ++r) program->q.score.cell(b, r, k) = 0;
    int v = 1;
    for (int p : pitches) program->q.score.cell(b, v++, k) = static_cast<uint8_t>(p);
    program->q.score.cell(b, kDurationRow, k) = static_cast<uint8_t>(duration);
  }

  void enable_only(const std::vector<int>& voices) {
    for (int v = 1; v <= kVoices; ++v) program->q.score.VoiceEnabled[v] = false;
    for (int v : voices) program->q.score.VoiceEnabled[v] = true;
  }

  std::vector<int> enabled_voices() const {
    std::vector<int> out;
    for (int v = 1; v <= kVoices; ++v)
      if (program->q.score.VoiceEnabled[v]) out.push_back(v);
    return out;
  }

  std::vector<uint8_t> page(int p) const {
    const uint8_t* d = machine->page_data(p);
    return std::vector<uint8_t>(d, d + kScreenWidth * kScreenHeight);
  }
};

}  // namespace qx::test
