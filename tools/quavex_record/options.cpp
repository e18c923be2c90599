// SPDX-License-Identifier: MIT
// The command line of quavex-record. Values are taken as text and checked
// here, so that every complaint is one line in plain words; CLI11's own
// complaints (an unknown option, a missing value) are put in the same form.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "build_config.h"
#include "core/file_names.h"
#include "platform/hosts/executable_directory.h"
#include "platform/hosts/headless_host.h"
#include "platform/machine/graphics_types.h"
#include "platform/machine/key_input_file.h"
#include "shell/data_directory.h"
#include "shell/key_script.h"
#include "tools/quavex_record/frames_folder.h"
#include "tools/quavex_record/output_plan.h"
#include "tools/quavex_record/recorder.h"
#include "tools/quavex_record/video_writer.h"

namespace qx {
namespace {

// Also the process's exit status, since main returns it as it is. It must not be negative: main
// takes a negative code as leave to run the recorder.
constexpr int kBadOption = 2;

// Returns the exit status, so that a caller can print its complaint and leave in one return
// statement.
int Complain(const std::string& text) {
  std::fprintf(stderr, "quavex-record: %s\n", text.c_str());
  return kBadOption;
}

// A whole decimal number in [low, high], the whole text and nothing else.
bool ParseWhole(const std::string& text, int64_t low, int64_t high, int64_t& out) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail. "12x" parses as 12
  // but stops at the x, short of the end. A number too large for 64 bits sets the error. "-1" does
  // parse, and falls to the range test. On failure the caller's value stays as it was.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
    return false;
  out = value;
  return true;
}

// A number of milliseconds from 0 up, fractions allowed.
bool ParseMs(const std::string& text, double& out) {
  double value = 0;
  const char* end = text.data() + text.size();
  // The text may have a fraction or an exponent ("1.5", "2e3"), and from_chars also reads "nan"
  // and "inf". Writing the test as !(value >= 0) turns away NaN, for which every comparison is
  // false; the upper bound turns away infinity.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || !(value >= 0) || value > 1e15)
    return false;
  out = value;
  return true;
}

// "T:SCAN": a virtual time in ms and a set-1 make code.
bool ParseKeyPress(const std::string& text, RecordOptions::KeyPress& out) {
  // The first colon splits the text: "1500:57" gives 1500 ms and code 57. A second colon lands in
  // the scan part, where ParseWhole refuses it. The limit of 127 keeps bit 7 clear, which in set 1
  // marks the release of a key, and lets the code fit its byte.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  double at = 0;
  int64_t scan = 0;
  if (!ParseMs(text.substr(0, colon), at) || !ParseWhole(text.substr(colon + 1), 1, 127, scan))
    return false;
  out = {at, uint8_t(scan)};
  return true;
}

// The few complaints CLI11 can still make name the option ("--state: 1
// required TEXT missing", "Could not convert: --cues-off = x").
int ComplainAbout(const CLI::ParseError& e) {
  const std::string what = e.what();
  // The name runs from the first "--" to the next colon, blank or equals sign. In the second
  // sample above it starts at offset 19 and ends before the blank, giving "--cues-off". With no
  // such mark, substr takes the rest of the text.
  const size_t start = what.find("--");
  std::string option;
  if (start != std::string::npos)
    option = what.substr(start, what.find_first_of(": =", start) - start);
  if (!option.empty()) {
    // ArgumentMismatch covers both too few and too many values, and only the word "missing" in the
    // message tells them apart. This test must therefore come before the plain one below it.
    if (e.get_name() == "ArgumentMismatch" && what.find("missing") != std::string::npos)
      return Complain(option + " needs a value");
    if (e.get_name() == "ArgumentMismatch") return Complain(option + " is given more than once");
    if (e.get_name() == "ConversionError") return Complain(option + " takes no value");
  }
  // Any other error, or one that names no option, is passed on in CLI11's own words.
  return Complain(what);
}

// "WxH": even sides, from the size that keeps every column of the display
// (640 x 480 at 4:3) to 8K.
bool ParseVideoSize(const std::string& text, VideoSize& out) {
  // "1280x960" splits at offset 4 into 1280 and 960. The sides must be even because the encoder's
  // two chroma planes have half the width and half the height of the picture; an odd side would
  // not halve evenly.
  const size_t x = text.find_first_of("xX");
  int64_t width = 0, height = 0;
  if (x == std::string::npos || !ParseWhole(text.substr(0, x), kScreenWidth, 7680, width) ||
      !ParseWhole(text.substr(x + 1), kFullColumnsHeight, 4320, height) || width % 2 || height % 2)
    return false;
  out = {int(width), int(height)};
  return true;
}

// On failure `why` holds the reason for the caller's message. errno is read straight after the
// call that failed, before another call can change it. stat follows symbolic links, so a link to a
// directory passes.
bool ReadableDirectory(const std::string& dir, std::string& why) {
  struct stat info;
  if (stat(dir.c_str(), &info) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode)) {
    why = "not a directory";
    return false;
  }
  // On a directory, read permission allows listing its names and execute permission allows opening
  // the files in it; both are asked for.
  if (access(dir.c_str(), R_OK | X_OK) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

// What the command line gives as text, turned into options by the steps
// below once CLI11 has read it.
struct OptionTexts {
  std::string rounds, keys, until_ms, pass_rate, speaker, video_size;
  std::vector<std::string> presses, holds;
  bool version = false;
};

// What the run does: where, how long, with which keys, on which machine.
void DeclareRunOptions(CLI::App& app, RecordOptions& out, OptionTexts& texts) {
  app.add_option("--dir", out.dir,
                 "where qvx.hlp and block files are found (default: as quavex finds them)")
      ->type_name("DIR");
  app.add_option("--rounds", texts.rounds,
                 "stop as round N+1 is about to begin (default 1 if no other limit)")
      ->type_name("N");
  app.add_option("--keys", texts.keys, "stop before the (N+1)-th script byte is taken (all rounds)")
      ->type_name("N");
  app.add_option("--until-ms", texts.until_ms,
                 "stop at the first wait that reaches virtual time T ms")
      ->type_name("T");
  app.add_option("--press-key", texts.presses,
                 "a real key (set-1 scan code) pressed at T ms, for 100 ms")
      ->type_name("T:SCAN");
  app.add_option("--hold", texts.holds, "a key held from the start (56 = Alt skips the title)")
      ->type_name("SCAN");
  app.add_flag("--cues-off", out.cues_off, "as if the program had a command-line argument");
  app.add_flag("--edit", out.edit, "hands-on mode: the keys are the real keys given here");
  app.add_option("--input", out.input_file,
                 "timed key events: lines \"T down SCAN\", \"T up SCAN\"")
      ->type_name("FILE");
  app.add_option("--script", out.script_file,
                 "a keystroke script in text in place of the DemoScript")
      ->type_name("FILE");
  app.add_option("--pass-rate", texts.pass_rate,
                 "mixer passes per second (default " + std::to_string(kDefaultPassRate) + ")")
      ->type_name("R");
}

// What the run writes.
void DeclareOutputOptions(CLI::App& app, RecordOptions& out, OptionTexts& texts) {
  app.add_option("--state", out.state_file, "the program's state at the end, one JSON object")
      ->type_name("FILE");
  app.add_option("--screenshot", out.screenshot_file, "the shown frame at the end, indexed PNG")
      ->type_name("FILE");
  app.add_option("--pages", out.pages_prefix, "PREFIX0.png and PREFIX1.png: both pages at the end")
      ->type_name("PREFIX");
  app.add_option("--wav", out.wav_file, "all audio from the start, 48 kHz mono 16-bit PCM")
      ->type_name("FILE");
  app.add_option("--frames", out.frames_dir, "every frame presented, as DIR/000000.png, ...")
      ->type_name("DIR");
  app.add_option("--log", out.log_file, "one JSON object per line for every event")
      ->type_name("FILE");
  app.add_option("--video", out.video_file,
                 QX_HAVE_VIDEO ? "picture and sound as .mp4 or .webm, 4:3"
                               : "picture and sound as .mp4 or .webm (not in this build)")
      ->type_name("FILE");
  app.add_option("--video-size", texts.video_size, "the video's picture size (default 1280x960)")
      ->type_name("WxH");
  app.add_option("--speaker", texts.speaker, "cone (default) or flat: the sound model of the WAV")
      ->type_name("MODEL");
}

// CLI11 reads the words. Returns -1 when the run should go on, otherwise the
// exit code: 0 after --help, 2 after a malformed option.
int ReadCommandLine(CLI::App& app, int argc, const char* const* argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    return ComplainAbout(e);
  }
  return -1;
}

// Each step below checks the options of one kind and takes their values; it
// returns the complaint about the first bad one, or "" when all are good.
using OptionStep = std::string (*)(const CLI::App& app, const OptionTexts& texts,
                                   RecordOptions& out);

// Words that are no option of ours.
std::string RejectExtras(const CLI::App& app, const OptionTexts&, RecordOptions&) {
  const std::vector<std::string> extra = app.remaining();
  if (extra.empty()) return "";
  const std::string& first = extra.front();
  if (first.size() > 1 && first[0] == '-') return "unknown option '" + first + "' (see --help)";
  return "unexpected argument '" + first + "' (see --help)";
}

std::string TakeLimits(const CLI::App& app, const OptionTexts& texts, RecordOptions& out) {
  constexpr int64_t kLargest = INT64_MAX;
  if (app.count("--rounds") && !ParseWhole(texts.rounds, 0, kLargest, out.rounds))
    return "--rounds needs a whole number from 0 up, not '" + texts.rounds + "'";
  if (app.count("--keys") && !ParseWhole(texts.keys, 0, kLargest, out.keys))
    return "--keys needs a whole number from 0 up, not '" + texts.keys + "'";
  if (app.count("--until-ms") && !ParseWhole(texts.until_ms, 0, kLargest, out.until_ms))
    return "--until-ms needs a whole number of milliseconds from 0 up, not '" + texts.until_ms +
           "'";
  return "";
}

std::string TakeMachine(const CLI::App& app, const OptionTexts& texts, RecordOptions& out) {
  if (int64_t rate = 0; app.count("--pass-rate")) {
    if (!ParseWhole(texts.pass_rate, 1000, 10000000, rate))
      return "--pass-rate needs a whole number from 1000 to 10000000, not '" + texts.pass_rate +
             "'";
    out.pass_rate = int(rate);
  }
  if (app.count("--speaker") && !ParseSpeaker(texts.speaker.c_str(), out.speaker))
    return "--speaker needs cone or flat, not '" + texts.speaker + "'";
  return "";
}

std::string TakeKeys(const CLI::App&, const OptionTexts& texts, RecordOptions& out) {
  for (const std::string& p : texts.presses) {
    RecordOptions::KeyPress press{};
    if (!ParseKeyPress(p, press))
      return "--press-key needs T:SCAN, a time in ms from 0 up and a scan code from 1 to 127, "
             "not '" +
             p + "'";
    out.press_keys.push_back(press);
  }
  for (const std::string& h : texts.holds) {
    int64_t scan = 0;
    if (!ParseWhole(h, 1, 127, scan))
      return "--hold needs a scan code from 1 to 127, not '" + h + "'";
    out.hold.push_back(uint8_t(scan));
  }
  // Every key must reach the program: none may be dropped for want of room.
  if (out.press_keys.size() * 2 + out.hold.size() > size_t(HeadlessHost::kMaxEvents))
    return "at most " + std::to_string(HeadlessHost::kMaxEvents) +
           " key events (a --press-key makes two)";
  return "";
}

std::string CheckOutputs(const CLI::App& app, const OptionTexts& texts, RecordOptions& out) {
  // An empty name given is a mistake, not the option left out.
  for (const auto& [name, value] : {std::pair{"--state", &out.state_file},
                                    {"--screenshot", &out.screenshot_file},
                                    {"--pages", &out.pages_prefix},
                                    {"--wav", &out.wav_file},
                                    {"--frames", &out.frames_dir},
                                    {"--log", &out.log_file},
                                    {"--video", &out.video_file}})
    if (app.count(name) && value->empty()) return std::string(name) + " needs a name, not ''";
  if (app.count("--video") && !QX_HAVE_VIDEO)
    return "this build has no video: --video needs FFmpeg and libx264 when it is built";
  if (!out.video_file.empty() && VideoContainerOf(out.video_file) == VideoContainer::None)
    return "--video needs a file name ending in .mp4 or .webm, not '" + out.video_file + "'";
  if (app.count("--video-size") && out.video_file.empty()) return "--video-size needs --video";
  if (app.count("--video-size") && !ParseVideoSize(texts.video_size, out.video_size))
    return "--video-size needs WxH, even sides from 640x480 to 7680x4320, not '" +
           texts.video_size + "'";
  return "";
}

// The two modes, and the files of keys each reads.
std::string TakeMode(const CLI::App& app, const OptionTexts&, RecordOptions& out) {
  for (const auto& [name, value] :
       {std::pair{"--input", &out.input_file}, {"--script", &out.script_file}})
    if (app.count(name) && value->empty()) return std::string(name) + " needs a name, not ''";
  if (out.edit) {
    if (!out.script_file.empty())
      return "--script is for the demonstration; with --edit the keys come from --input";
    if (app.count("--rounds") || app.count("--keys"))
      return std::string(app.count("--rounds") ? "--rounds" : "--keys") +
             " counts the script's keys, which --edit does not play (use --until-ms)";
  } else if (!out.input_file.empty()) {
    return "--input needs --edit (the demonstration takes its keys from its script)";
  }
  std::string message;
  if (!out.script_file.empty() && !ReadKeyScriptFile(out.script_file, out.script, message))
    return message;
  if (!out.input_file.empty() && !ReadKeyInputFile(out.input_file, out.input, message))
    return message;
  return "";
}

// Without --dir the data is looked for as the window looks for it, and a
// hands-on run keeps the user's files in the current folder, as the window
// does: never among the installed data.
std::string FindData(const CLI::App& app, const OptionTexts&, RecordOptions& out) {
  if (!app.count("--dir")) {
    out.dir = FindDataDirectory(ExecutableDirectory(), QX_INSTALLED_DATA_DIR);
    if (out.edit) out.work_dir = ".";
  }
  return "";
}

// Checked before any output is opened, so a bad directory writes nothing.
std::string CheckDirectory(const CLI::App&, const OptionTexts&, RecordOptions& out) {
  if (std::string why; !ReadableDirectory(out.dir, why))
    return "--dir '" + out.dir + "' is not a readable directory (" + why + ")";
  return "";
}

// Every file the run writes, as the collision check takes them.
std::vector<PlannedOutput> PlannedOutputs(const RecordOptions& o) {
  using Kind = PlannedOutput::Kind;
  std::vector<PlannedOutput> planned;
  for (const auto& [name, path, kind] : {std::tuple{"--state", &o.state_file, Kind::File},
                                         {"--screenshot", &o.screenshot_file, Kind::File},
                                         {"--wav", &o.wav_file, Kind::File},
                                         {"--frames", &o.frames_dir, Kind::Folder},
                                         {"--log", &o.log_file, Kind::File},
                                         {"--video", &o.video_file, Kind::File}})
    if (!path->empty()) planned.push_back({name, *path, kind});
  if (!o.pages_prefix.empty())
    for (const char* page : {"0.png", "1.png"})
      planned.push_back({"--pages", o.pages_prefix + page, Kind::File});
  return planned;
}

// Outputs on one file, or on a file the program reads (the script and the
// key events given too); a --frames folder that is not the frames' to take.
std::string RefuseCollisions(const CLI::App&, const OptionTexts&, RecordOptions& out) {
  std::vector<std::string> inputs;
  for (const std::string* input : {&out.script_file, &out.input_file})
    if (!input->empty()) inputs.push_back(*input);
  if (std::string why = OutputCollision(PlannedOutputs(out), out.dir, inputs); !why.empty())
    return why;
  if (!out.frames_dir.empty()) return FramesFolderRefusal(out.frames_dir);
  return "";
}

// In this order: the first complaint is the one reported.
constexpr OptionStep kSteps[] = {
    RejectExtras, TakeLimits, TakeMachine,    TakeKeys,         TakeMode,
    CheckOutputs, FindData,   CheckDirectory, RefuseCollisions,
};

// Which data the run reads, when that is not plain: found elsewhere than in
// the current folder, or without a help file.
void TellData(const CLI::App& app, const RecordOptions& o) {
  if (!app.count("--dir") && o.dir != ".")
    std::fprintf(stderr, "quavex-record: the data in %s (the current folder has none)\n",
                 o.dir.c_str());
  if (!HoldsDataFile(o.dir, kHelpFileName))
    std::fprintf(stderr,
                 "quavex-record: no help file (%s) in %s: the built-in palette, and each help "
                 "page shows its error line\n",
                 kHelpFileName, o.dir == "." ? "the current folder" : o.dir.c_str());
}

}  // namespace

int ParseRecordOptions(int argc, const char* const* argv, RecordOptions& out) {
  CLI::App app{
      "quavex-record: runs the Quavex demonstration headless and records what it "
      "shows and plays.\nWithout --rounds, --keys or --until-ms it records one round; with\n"
      "--edit (hands-on mode) it runs until the program ends, or until 10 s after the\n"
      "last key event without --until-ms.",
      "quavex-record"};
  app.allow_extras();
  app.footer(
      "Exit status: 0 when a limit or the program's own end stopped it, 1 when an output\n"
      "cannot be written, 2 for a bad option, --dir, --script or --input or outputs that\n"
      "collide, 130, 143 or 129 after SIGINT, SIGTERM or SIGHUP (the outputs are finished\n"
      "as at a limit).\n");
  app.get_formatter()->column_width(26);
  app.set_help_flag("-h,--help", "print this help and exit");
  OptionTexts texts;
  DeclareRunOptions(app, out, texts);
  DeclareOutputOptions(app, out, texts);
  app.add_flag("--version", texts.version, "print the version and exit");
  if (const int code = ReadCommandLine(app, argc, argv); code >= 0) return code;
  if (texts.version) {
    std::printf("quavex-record %s\n", QX_VERSION);
    return 0;
  }
  for (const OptionStep step : kSteps)
    if (const std::string complaint = step(app, texts, out); !complaint.empty())
      return Complain(complaint);
  TellData(app, out);
  return -1;
}

}  // namespace qx
