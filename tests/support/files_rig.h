// A fresh program on a fresh headless machine for the menus, the file name
// entry, the block file and the help viewer: it keeps what the program
// showed, sounded and read, plays exact key bytes, and works in a data
// directory of the test's choice.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/program_events.h"
#include "platform/headless_host.h"
#include "platform/machine.h"
#include "shell/program.h"

namespace qx::test {

// The test's key bytes ran out: a dialog asked for more keys than expected.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("the test's key bytes ran out") {}
};

struct Recorded : ProgramEvents {
  struct Message {
    std::string text;
    int from;
    int to;
  };
  struct HelpPage {
    int page;
    int lines;
  };
  std::vector<uint32_t> tones;  // 0: the tone stopped
  std::vector<Message> messages;
  std::vector<HelpPage> help_pages;
  std::vector<std::string> files_opened;
  uint64_t key_limit = ~0ull;
  std::function<void(uint16_t position)> on_script_byte;

  void before_script_byte(uint64_t taken, uint16_t position) override {
    if (taken >= key_limit) throw KeysExhausted();
    if (on_script_byte) on_script_byte(position);
  }
  void tone(uint32_t hz) override { tones.push_back(hz); }
  void message(const char* text, int from, int to) override {
    messages.push_back({text, from, to});
  }
  void help_page(int page, int lines) override { help_pages.push_back({page, lines}); }
  void file(const char* name, const char*, bool opened) override {
    if (opened) files_opened.emplace_back(name);
  }

  // The tones without the file name entry's 600 Hz key clicks.
  std::vector<uint32_t> tones_without_clicks() const {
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
};

// A directory of its own, removed at the end.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/quavex-files-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    path = name;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
};

struct FilesRig {
  explicit FilesRig(const std::string& data_dir = QX_DATA_DIR) : dir(data_dir) {
    MachineConfig config;
    config.data_dir = dir.c_str();
    machine = std::make_unique<Machine>(config, host, log);
    program = std::make_unique<Program>(*machine, log);
    machine->init_graph();
    machine->set_active_page(1);
    machine->set_visual_page(1);
    program->q.screen.TextPage = 1;
  }

  HeadlessHost host;
  Recorded log;
  std::string dir;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<Program> program;
  std::vector<uint8_t> keys;

  Quavex& q() { return program->q; }
  Machine& m() { return *machine; }
  uint8_t pixel(int page, int x, int y) const {
    return machine->page_data(page)[y * kScreenWidth + x];
  }

  // The key reader plays exactly these bytes; one more key read fails the test.
  void play(const std::vector<uint8_t>& bytes) {
    keys = bytes;
    if (keys.empty()) keys.push_back(0);
    program->q.key_reader.Script = keys.data();
    program->q.key_reader.ScriptLength = uint16_t(keys.size());
    program->q.key_reader.ScriptPosition = 0;
    log.key_limit = program->q.key_reader.script_bytes_taken + bytes.size();
  }
  void play(const std::string& bytes) { play(std::vector<uint8_t>(bytes.begin(), bytes.end())); }

  void set_name(const std::string& name) {
    std::strncpy(program->q.files.CurrentFileName, name.c_str(),
                 sizeof program->q.files.CurrentFileName - 1);
  }
  std::string name() const { return program->q.files.CurrentFileName; }

  std::vector<Recorded::Message> messages_with(const std::string& text) const {
    std::vector<Recorded::Message> out;
    for (const auto& message : log.messages)
      if (message.text == text) out.push_back(message);
    return out;
  }
};

}  // namespace qx::test
