// The command line of quavex-record.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "platform/headless_host.h"
#include "tools/quavex_record/recorder.h"

namespace qx {
namespace {

// "T:SCAN": a virtual time in ms and a set-1 make code.
bool ParseKeyPress(const std::string& text, RecordOptions::KeyPress& out) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  try {
    size_t used = 0;
    const double at = std::stod(text.substr(0, colon), &used);
    if (used != colon || !(at >= 0)) return false;
    const std::string scan_text = text.substr(colon + 1);
    const int scan = std::stoi(scan_text, &used);
    if (used != scan_text.size() || scan < 1 || scan > 127) return false;
    out = {at, uint8_t(scan)};
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int ParseRecordOptions(int argc, const char* const* argv, RecordOptions& out) {
  CLI::App app{"quavex-record: runs the Quavex demonstration headless and records it"};
  std::vector<std::string> presses;
  std::vector<int> holds;
  app.add_option("--dir", out.dir, "working directory for qvx.hlp and block files");
  app.add_option("--rounds", out.rounds,
                 "stop before DemoScript byte 0 is taken for the (N+1)-th time")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--keys", out.keys, "stop before the (N+1)-th DemoScript byte is taken")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--until-ms", out.until_ms, "stop at the first wait reaching T ms")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--press-key", presses, "T:SCAN: a real key pressed at T ms, held 100 ms");
  app.add_option("--hold", holds, "a physical key held from the start (56 = Alt)")
      ->check(CLI::Range(1, 127));
  app.add_flag("--cues-off", out.cues_off, "as if the program had a command-line argument");
  app.add_option("--pass-rate", out.pass_rate, "mixer passes per second (default 60200)")
      ->check(CLI::Range(1000, 10000000));
  app.add_option("--state", out.state_file, "JSON dump of the state at the end");
  app.add_option("--screenshot", out.screenshot_file, "the shown frame at the end (PNG)");
  app.add_option("--pages", out.pages_prefix, "PREFIX0.png and PREFIX1.png: both pages");
  app.add_option("--wav", out.wav_file, "all audio, 48 kHz mono 16-bit PCM");
  app.add_option("--frames", out.frames_dir, "every presented frame as DIR/NNNNNN.png");
  app.add_option("--log", out.log_file, "one JSON event per line");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "quavex-record: %s\n", e.what());
    return 2;
  }
  for (const std::string& p : presses) {
    RecordOptions::KeyPress press{};
    if (!ParseKeyPress(p, press)) {
      std::fprintf(stderr, "quavex-record: --press-key wants T:SCAN (SCAN 1..127), not '%s'\n",
                   p.c_str());
      return 2;
    }
    out.press_keys.push_back(press);
  }
  for (int h : holds) out.hold.push_back(uint8_t(h));
  // Every key must reach the program: none may be dropped for want of room.
  if (out.press_keys.size() * 2 + out.hold.size() > size_t(HeadlessHost::kMaxEvents)) {
    std::fprintf(stderr, "quavex-record: at most %d key events (a --press-key makes two)\n",
                 HeadlessHost::kMaxEvents);
    return 2;
  }
  return -1;
}

}  // namespace qx
