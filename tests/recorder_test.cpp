// SPDX-License-Identifier: MIT
// quavex-record: its limits, its outputs and its command line.
#include "tools/quavex_record/recorder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "build_config.h"
#include "platform/machine/machine.h"
#include "shell/demo_script.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"
#include "tools/quavex_record/png_writer.h"
#include "tools/quavex_record/recorder_sink.h"

namespace qx {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Checks the recorder at two levels: in process, where options go to Record() and its returned
// state, log lines and summary are inspected, and as the built program, judged by its exit status,
// its two output streams and the files it leaves. Expected values come from a second source where
// there is one: the state against the log, the sound's length against the virtual clock, a
// picture's palette against the registers. The small readers for PNG and little-endian numbers let
// files be examined byte by byte. The command tests need the program already built in
// QX_BINARY_DIR.
RecordOptions Demo() {
  RecordOptions o;
  o.dir = QX_DATA_DIR;
  return o;
}

// A fresh directory for one test's files.
using test::TempDir;

// A picture read back from disk. `ok` turns true once the last row is in, so a missing or damaged
// file is told by it alone. `pixels` holds one palette index per byte, row after row from the top.
struct Png {
  bool ok = false;
  uint32_t width = 0, height = 0;
  int bit_depth = 0, colour_type = 0;
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;
  std::string comment;
};

// Reads with libpng up to the image data, copies what the tests compare, then takes the rows. A
// row gets exactly `width` bytes, which fits the 8-bit indexed pictures the recorder writes.
Png ReadPng(const std::string& path) {
  Png out;
  // Holding the file in a unique_ptr closes it on the error return below as well as on the normal
  // one.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error callbacks were given above, so libpng reports a fatal error by jumping back here. An
  // empty Png is returned in place of `out`, so that half-read fields cannot pass for a picture.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Png{};
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bit_depth = png_get_bit_depth(png, info);
  out.colour_type = png_get_color_type(png, info);
  png_colorp colours = nullptr;
  int count = 0;
  // The colours belong to libpng's info structure, which is destroyed below, so they are copied
  // here. Without a palette chunk the vector stays empty and the size check in the test catches
  // it.
  if (png_get_PLTE(png, info, &colours, &count)) out.palette.assign(colours, colours + count);
  png_textp texts = nullptr;
  // png_read_info stops at the first image data, so what is found here is text stored ahead of the
  // pixels; the frame comment has to be written there.
  const int text_count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < text_count; ++i)
    if (std::string(texts[i].key) == "Comment") out.comment = texts[i].text;
  out.pixels.resize(size_t(out.width) * out.height);
  for (uint32_t y = 0; y < out.height; ++y) png_read_row(png, &out.pixels[y * out.width], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  out.ok = true;
  return out;
}

// Three sizes: nothing at all, part of a round, and past the wrap. For 900 bytes the script of 798
// has gone round once (900 / 798 = 1) and stands at 900 % 798 = 102.
TEST(Recorder, KeysLimitStopsBeforeTheNextByteOverTheWrap) {
  // No --rounds: the default of one round does not cut 900 bytes short.
  for (int64_t n : {0, 37, 900}) {
    RecordOptions o = Demo();
    o.keys = n;
    const RecordResult r = Record(o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.state["script_bytes_taken"], n);
    EXPECT_EQ(r.state["script_position"], n % 798);
    EXPECT_EQ(r.state["rounds_completed"], n / 798);
    EXPECT_TRUE(r.state["ended"].is_null());
    EXPECT_NE(r.summary.find("keys limit"), std::string::npos) << r.summary;
    std::vector<json> keys;
    for (const std::string& line : r.log_lines) {
      const json e = json::parse(line);
      if (e["event"] == "key") keys.push_back(e);
    }
    // The count is settled first, so that index i below is also the ordinal of the script byte.
    // Key 798 is then expected at position 0 again, with the script's first code.
    ASSERT_EQ(int64_t(keys.size()), n);
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_EQ(keys[i]["position"], i % kDemoScriptLength) << i;
      ASSERT_EQ(keys[i]["code"], DemoScript[i % kDemoScriptLength]) << i;
    }
  }
}

// Two rounds are 2 x 798 = 1596 bytes. The position is expected to be 0, not 798: the wrap belongs
// to the round that ended, and no byte of the third round is taken.
TEST(Recorder, RoundsLimitStopsAtTheStartOfTheNextRound) {
  RecordOptions o = Demo();
  o.rounds = 2;
  const RecordResult r = Record(o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.state["script_bytes_taken"], 1596);
  EXPECT_EQ(r.state["rounds_completed"], 2);
  EXPECT_EQ(r.state["script_position"], 0);
  EXPECT_TRUE(r.state["ended"].is_null());
  EXPECT_NE(r.summary.find("rounds limit after 1596 script bytes"), std::string::npos) << r.summary;
}

TEST(Recorder, OneRoundIsTheDefaultOnlyWhenNoLimitIsGiven) {
  const RecordResult plain = Record(Demo());
  EXPECT_EQ(plain.state["script_bytes_taken"], 798);
  EXPECT_NE(plain.summary.find("rounds limit"), std::string::npos) << plain.summary;

  RecordOptions timed = Demo();  // past the end of the first round (73.4 s)
  timed.until_ms = 80000;
  const RecordResult t = Record(timed);
  EXPECT_NEAR(t.state["virtual_ms"].get<double>(), 80000, 0.01);
  // 80 s lies about 6.6 s into the second round, so one round is complete. A default of one round
  // applied here as well would have stopped the run at 73.4 s.
  EXPECT_EQ(t.state["rounds_completed"], 1);

  RecordOptions both = Demo();  // the first limit reached stops the run
  both.rounds = 1;
  // 1596 keys would take two rounds, so a result of 798 shows that the rounds limit was the one
  // that stopped the run.
  both.keys = 1596;
  EXPECT_EQ(Record(both).state["script_bytes_taken"], 798);
}

TEST(Recorder, TimeLimitStopsAtItsTimeAlsoInsideAnAccord) {
  // The first Accord of the first trace (0.4 s or more), from the log.
  RecordOptions probe = Demo();
  // The probe run exists for its log alone: it finds when a long Accord starts, so that the test
  // need not fix a time that would move with the script or the tempo.
  probe.keys = 400;
  double long_mix_at = -1;
  for (const std::string& line : Record(probe).log_lines) {
    const json e = json::parse(line);
    // Length is units times tempo. At a tempo of 3056, for instance, 8 units give 24448 and count
    // as long, while 7 give 21392 and do not.
    if (e["event"] == "mix" && e["units"].get<int>() * e["tempo"].get<int>() >= 24000) {
      long_mix_at = e["t_ms"];
      break;
    }
  }
  ASSERT_GT(long_mix_at, 0) << "the round traces its Block";
  // Stops at once, at a round second, and 200 ms into the long Accord. As that Accord lasts at
  // least 400 ms, the last time falls well inside it, where a recorder that looked at the clock
  // just between Accords would overshoot.
  for (int64_t t : {int64_t(0), int64_t(1000), int64_t(long_mix_at) + 200}) {
    SCOPED_TRACE(t);
    TempDir dir;
    RecordOptions o = Demo();
    o.until_ms = t;
    // The file is a 44-byte header and two bytes a sample, so its size gives the sound's length:
    // 1000 ms is 48000 samples, or 96044 bytes. One millisecond of difference is allowed.
    o.wav_file = dir / "a.wav";
    const RecordResult r = Record(o);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.summary.find("time limit"), std::string::npos) << r.summary;
    EXPECT_NEAR(r.state["virtual_ms"].get<double>(), double(t), 0.01);
    EXPECT_TRUE(r.state["ended"].is_null());
    // The sound ends there too.
    EXPECT_NEAR(double(fs::file_size(o.wav_file) - 44) / 2 / (kAudioRate / 1000.0), double(t), 1.0);
  }
}

// The counterpart of the limits: here the program itself ends, so `ended` is filled in where a
// limit leaves it null, and the log closes with an end event.
TEST(Recorder, APressedKeyEndsTheProgramAsAUserStop) {
  RecordOptions o = Demo();
  o.press_keys.push_back({5000, 30});
  const RecordResult r = Record(o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.state["ended"], json({{"exit_code", 0}, {"how", "user_stop"}}));
  // The key goes down at 5000 ms, which leaves the program one second of virtual time to notice it
  // and finish.
  EXPECT_LT(r.state["virtual_ms"].get<double>(), 6000.0);
  ASSERT_FALSE(r.log_lines.empty());
  const json last = json::parse(r.log_lines.back());
  EXPECT_EQ(last["event"], "end");
  EXPECT_EQ(last["how"], "user_stop");
}

// The first DemoScript byte's time and whether any cue tone sounded.
struct RunStart {
  // Negative means that no key event has been seen yet; StartOf relies on this to keep the first
  // time and pass over later ones.
  double first_key_ms = -1;
  bool tone_heard = false;
  json state;
};

// Takes its options by value, so that the limit of 40 keys set here does not reach the caller's
// copy. One pass over the log then gathers both facts.
RunStart StartOf(RecordOptions o) {
  o.keys = 40;
  const RecordResult r = Record(o);
  RunStart s;
  s.state = r.state;
  for (const std::string& line : r.log_lines) {
    const json e = json::parse(line);
    if (e["event"] == "key" && s.first_key_ms < 0) s.first_key_ms = e["t_ms"];
    // A tone event of 0 Hz does not count as a sound heard.
    if (e["event"] == "tone" && e["hz"].get<int>() > 0) s.tone_heard = true;
  }
  return s;
}

// Each option is judged by its difference from a plain run, so the plain run must itself have a
// first key and a tone, or the comparisons would prove nothing.
TEST(Recorder, HoldCuesOffAndPassRateReachTheProgram) {
  const RunStart plain = StartOf(Demo());
  ASSERT_GT(plain.first_key_ms, 0);
  EXPECT_TRUE(plain.tone_heard);

  RecordOptions alt = Demo();
  alt.hold.push_back(56);  // Alt held: no title, the editor starts sooner
  EXPECT_LT(StartOf(alt).first_key_ms, plain.first_key_ms - 1000);

  RecordOptions quiet = Demo();
  quiet.cues_off = true;
  const RunStart q = StartOf(quiet);
  EXPECT_FALSE(q.tone_heard);
  EXPECT_EQ(q.state["sound_cues"], false);
  // Equality is asked for, not nearness: turning the cues off may remove the tones but must not
  // move the program's timing.
  EXPECT_DOUBLE_EQ(q.first_key_ms, plain.first_key_ms) << "silent cues take their time";

  // Half the pass rate counts half as fast: a slower speed class and its row.
  RecordOptions slow = Demo();
  slow.pass_rate = 30100;
  const json s = StartOf(slow).state;
  // Half the rate should give about half the count; the bound of six tenths leaves room for
  // rounding. A plain count of 1000, say, would have to fall below 600.
  EXPECT_LT(s["speed_count"].get<int>(), plain.state["speed_count"].get<int>() * 6 / 10);
  EXPECT_EQ(s["speed_class"], 10);
  EXPECT_EQ(s["tempo"], 3056);
}

// The list and the total of 27 work together: a missing field fails by name, an extra one by the
// count. A new state field therefore has to be added in both places.
TEST(Recorder, StateHasEveryFieldInItsShape) {
  RecordOptions o = Demo();
  o.keys = 60;
  o.cues_off = true;
  const json s = Record(o).state;
  for (const char* field : {"virtual_ms",
                            "script_bytes_taken",
                            "script_position",
                            "rounds_completed",
                            "ended",
                            "current_block",
                            "current_column",
                            "pitch_cursor",
                            "current_duration",
                            "edit_mode",
                            "voice_enabled",
                            "score_saved",
                            "sound_cues",
                            "tempo",
                            "transposition",
                            "speed_count",
                            "speed_class",
                            "help_context",
                            "current_file_name",
                            "visual_page",
                            "active_page",
                            "text_page",
                            "split_line",
                            "palette_registers",
                            "cursor",
                            "shown_key_marks",
                            "score"})
    EXPECT_TRUE(s.contains(field)) << field;
  EXPECT_EQ(s.size(), 27u) << "no field beyond the documented ones";
  EXPECT_EQ(s["sound_cues"], false);
  EXPECT_TRUE(s["edit_mode"] == "accord" || s["edit_mode"] == "voice");
  EXPECT_EQ(s["voice_enabled"].size(), 5u);
  EXPECT_EQ(s["palette_registers"].size(), 16u);
  EXPECT_EQ(s["shown_key_marks"].size(), 6u);
  EXPECT_TRUE(s["cursor"].contains("x") && s["cursor"].contains("y") &&
              s["cursor"].contains("facing"));
  // The score is 42 blocks of 6 rows and 24 columns, 6048 cells in all. The sizes are asserted,
  // not merely expected, because the check of a single cell below indexes into them.
  ASSERT_EQ(s["score"].size(), 42u);
  for (const json& block : s["score"]) {
    ASSERT_EQ(block.size(), 6u);
    for (const json& row : block) ASSERT_EQ(row.size(), 24u);
  }
  // After 60 bytes the first Accord holds its first notes.
  EXPECT_GT(s["score"][0][5][0].get<int>(), 0);
}

// One run writes all kinds of picture, so they can be checked against each other and against the
// state of the same moment.
TEST(Recorder, PicturesAreIndexedPngsInThePaletteOfTheRegisters) {
  TempDir dir;
  RecordOptions o = Demo();
  o.until_ms = 4000;
  o.screenshot_file = dir / "shot.png";
  o.pages_prefix = dir / "page";
  o.frames_dir = dir / "frames";
  o.state_file = dir / "state.json";
  const RecordResult r = Record(o);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.summary.find("time limit"), std::string::npos) << r.summary;
  EXPECT_GE(r.state["virtual_ms"].get<double>(), 4000.0 - 1);

  EXPECT_EQ(json::parse(test::ReadText(o.state_file)), r.state);

  for (const std::string& path : {o.screenshot_file, dir / "page0.png", dir / "page1.png"}) {
    const Png png = ReadPng(path);
    ASSERT_TRUE(png.ok) << path;
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 350u);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    // Asserted because the loop below indexes 16 entries; a shorter palette would be read past its
    // end.
    ASSERT_EQ(png.palette.size(), 16u);
    for (size_t i = 0; i < 16; ++i) {
      uint8_t rgb[3];
      // The expected colour is worked out from the final state's registers, so the pictures must
      // carry the palette in force at the stop and not a fixed one.
      EgaToRgb(uint8_t(r.state["palette_registers"][i].get<int>()), rgb);
      EXPECT_EQ(png.palette[i].red, rgb[0]) << path << " colour " << i;
      EXPECT_EQ(png.palette[i].green, rgb[1]);
      EXPECT_EQ(png.palette[i].blue, rgb[2]);
    }
    // Sixteen colours make 15 the highest index; a larger value would point at no palette entry.
    for (uint8_t p : png.pixels) ASSERT_LT(p, 16);
  }

  // One file per presented frame, numbered from 0.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(o.frames_dir)) {
    (void)entry;
    ++files;
  }
  // The count and the numbered loop below complement each other: if the directory holds as many
  // files as frames were presented and each number from 0 up opens, there is neither a gap nor a
  // stray file.
  EXPECT_EQ(files, r.frames_presented);
  ASSERT_GT(files, 0u);
  EXPECT_TRUE(fs::exists(o.frames_dir + "/000000.png"));
  // Each names the display frame it is shown from, later for every file;
  // the last (most of its rows kept from the pictures before) shows what the
  // screenshot shows.
  long previous = -1;
  // Declared outside the loop so that the last frame is still there afterwards, to be compared
  // with the screenshot.
  Png frame;
  for (size_t n = 0; n < files; ++n) {
    char name[32];
    // Six digits with leading zeros: frame 12 is looked for as /000012.png.
    std::snprintf(name, sizeof name, "/%06zu.png", n);
    frame = ReadPng(o.frames_dir + name);
    ASSERT_TRUE(frame.ok) << name;
    long number = -1;
    ASSERT_EQ(std::sscanf(frame.comment.c_str(), "display frame %ld", &number), 1) << name;
    // Strictly greater: display frames may be skipped between two files, but no two files may name
    // the same one. Starting from -1 lets the first be frame 0.
    EXPECT_GT(number, previous) << name;
    previous = number;
  }
  const Png shot = ReadPng(o.screenshot_file);
  // Compared inside EXPECT_TRUE, so a failure does not print 640 x 350 = 224000 pixel values.
  EXPECT_TRUE(frame.pixels == shot.pixels);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(frame.palette[i].red, shot.palette[i].red) << i;
}

// Bits 0 to 2 add 0xAA to blue, green and red, and bits 3 to 5 add 0x55 in the same order. 0x14
// sets bits 2 and 4, which gives red 0xAA and green 0x55; 0x3F sets them all, and 0xAA + 0x55
// makes 0xFF in each channel.
TEST(Recorder, EgaRegisterValuesBecomeTwoThirdsAndOneThirdChannels) {
  struct Case {
    uint8_t ega;
    uint8_t r, g, b;
  };
  const Case cases[] = {{0x00, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0xAA},
                        {0x02, 0x00, 0xAA, 0x00}, {0x04, 0xAA, 0x00, 0x00},
                        {0x14, 0xAA, 0x55, 0x00}, {0x38, 0x55, 0x55, 0x55},
                        {0x3F, 0xFF, 0xFF, 0xFF}, {0x07, 0xAA, 0xAA, 0xAA}};
  for (const Case& c : cases) {
    uint8_t rgb[3];
    EgaToRgb(c.ega, rgb);
    EXPECT_EQ(rgb[0], c.r) << int(c.ega);
    EXPECT_EQ(rgb[1], c.g) << int(c.ega);
    EXPECT_EQ(rgb[2], c.b) << int(c.ega);
  }
}

// Reads a little-endian number of up to four bytes, starting from its last and highest one: 80 BB
// 00 00 gives 0xBB80, which is 48000. The caller must have checked that the bytes are there.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, size_t bytes) {
  uint32_t v = 0;
  for (size_t i = bytes; i-- > 0;) v = v << 8 | b[at + i];
  return v;
}

TEST(Recorder, WavIsAllTheAudioAt48kHzMono16Bit) {
  TempDir dir;
  RecordOptions o = Demo();
  o.keys = 40;
  o.wav_file = dir / "demo.wav";
  const RecordResult r = Record(o);
  const std::vector<uint8_t> b = test::ReadBytes(o.wav_file);
  // The fixed offsets below all lie within the 44 header bytes, so a shorter file has to stop the
  // test here.
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  // A RIFF size leaves out the eight bytes of the tag and of the size itself.
  EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
  EXPECT_EQ(Le(b, 20, 2), 1u);      // PCM
  EXPECT_EQ(Le(b, 22, 2), 1u);      // mono
  EXPECT_EQ(Le(b, 24, 4), 48000u);  // rate
  // 48000 samples of one channel at two bytes each.
  EXPECT_EQ(Le(b, 28, 4), 96000u);  // bytes per second
  EXPECT_EQ(Le(b, 34, 2), 16u);     // bits
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(Le(b, 40, 4), b.size() - 44);
  // Every sample from the start up to the stop, give or take the resampler's delay.
  const double seconds = double(b.size() - 44) / 2 / kAudioRate;
  EXPECT_NEAR(seconds, r.state["virtual_ms"].get<double>() / 1000.0, 0.1);
  // The flat rendering of the same run: as long, and sounding otherwise.
  o.speaker = Speaker::flat;
  o.wav_file = dir / "flat.wav";
  // The options still hold the limit of 40 keys, so this is the same run with another speaker.
  // Equal sizes show that the speaker does not alter the timing, unequal bytes that the choice
  // reaches the sound.
  Record(o);
  const std::vector<uint8_t> flat = test::ReadBytes(o.wav_file);
  EXPECT_EQ(flat.size(), b.size());
  EXPECT_NE(flat, b);
}

TEST(Recorder, LogLinesCarryTimeAndEventInOrder) {
  TempDir dir;
  RecordOptions o = Demo();
  o.keys = 120;
  o.log_file = dir / "log.jsonl";
  const RecordResult r = Record(o);
  std::ifstream in(o.log_file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, r.log_lines) << "the file holds the same lines";
  double t = 0;
  bool mixed = false;
  for (const std::string& line : lines) {
    const json e = json::parse(line);
    ASSERT_TRUE(e["t_ms"].is_number()) << line;
    ASSERT_TRUE(e["event"].is_string()) << line;
    // Events may share a time, so equal is allowed; going backwards is not.
    EXPECT_GE(e["t_ms"].get<double>(), t) << line;
    t = e["t_ms"];
    if (e["event"] == "mix") {
      mixed = true;
      EXPECT_EQ(e["increments"].size(), 5u);
      EXPECT_TRUE(e.contains("units") && e.contains("tempo"));
    }
    if (e["event"] == "key" && e["by"] == "key_held") {
      EXPECT_TRUE(e.contains("scan"));
    }
  }
  // Without this, a log lacking mix events would skip the checks on them and still pass.
  EXPECT_TRUE(mixed) << "note entry played its notes";
}

TEST(RecorderLog, EveryLineIsWholeJsonEvenForTheLongestNamesAndOddBytes) {
  RecorderSink sink(1, -1);
  std::vector<std::string> lines;
  sink.keep_lines(&lines);
  // A host path as long as the system allows, with quotes, control bytes and
  // code page 866 letters, which must all survive escaping.
  std::string path(4095, 'a');
  // Every third byte becomes a control character from 1 to 31. The 1 added keeps zero out, which
  // would end the C string early and shorten the path under test.
  for (size_t i = 0; i < path.size(); i += 3) path[i] = char(1 + i % 31);
  path[7] = '"', path[8] = '\\', path[9] = char(0x8F);
  const std::string name(255, char(0xE0));
  sink.file(name.c_str(), path.c_str(), true);
  sink.message(path.c_str(), 2, 9);
  ASSERT_EQ(lines.size(), 2u);
  const json file = json::parse(lines[0]);
  // The expected text takes the same conversion as the sink's, so what is tested is that escaping
  // and parsing give it back unchanged. Each of the 255 letters takes two bytes in UTF-8, so the
  // name doubles in length on the way.
  EXPECT_EQ(file["name"], TextToUtf8(name.c_str()));
  EXPECT_EQ(file["path"], TextToUtf8(path.c_str()));
  EXPECT_EQ(file["opened"], true);
  const json message = json::parse(lines[1]);
  EXPECT_EQ(message["text"], TextToUtf8(path.c_str()));
  EXPECT_EQ(message["to"], 9);
}

TEST(RecorderOptions, ParsesEveryOption) {
  {
    RecordOptions o;
    const char* argv[] = {"quavex-record", "--dir",       QX_DATA_DIR,  "--rounds", "3",
                          "--keys",        "10",          "--until-ms", "2500",     "--press-key",
                          "1500.5:30",     "--press-key", "9000:1",     "--hold",   "56",
                          "--cues-off",    "--pass-rate", "30000",      "--state",  "s.json",
                          "--screenshot",  "a.png",       "--pages",    "p",        "--wav",
                          "a.wav",         "--frames",    "f",          "--log",    "l.jsonl",
                          "--speaker",     "flat"};
    // -1 means that the options are good and the run may go on; any other value is the exit status
    // to leave with, such as the 2 expected below for one key too many.
    ASSERT_EQ(ParseRecordOptions(int(std::size(argv)), argv, o), -1);
    EXPECT_EQ(o.dir, QX_DATA_DIR);
    EXPECT_EQ(o.rounds, 3);
    EXPECT_EQ(o.keys, 10);
    EXPECT_EQ(o.until_ms, 2500);
    ASSERT_EQ(o.press_keys.size(), 2u);
    EXPECT_DOUBLE_EQ(o.press_keys[0].at_ms, 1500.5);
    EXPECT_EQ(o.press_keys[0].scan, 30);
    EXPECT_EQ(o.press_keys[1].scan, 1);
    ASSERT_EQ(o.hold.size(), 1u);
    EXPECT_EQ(o.hold[0], 56);
    EXPECT_TRUE(o.cues_off);
    EXPECT_EQ(o.pass_rate, 30000);
    EXPECT_EQ(o.state_file, "s.json");
    EXPECT_EQ(o.screenshot_file, "a.png");
    EXPECT_EQ(o.pages_prefix, "p");
    EXPECT_EQ(o.wav_file, "a.wav");
    EXPECT_EQ(o.frames_dir, "f");
    EXPECT_EQ(o.log_file, "l.jsonl");
    EXPECT_EQ(o.speaker, Speaker::flat);
  }
  // As many keys as the host can hold are taken; one more is refused, not dropped.
  for (int presses : {32, 33}) {
    std::vector<std::string> args;
    for (int i = 0; i < presses; ++i) args.insert(args.end(), {"--press-key", "1000:30"});
    std::vector<const char*> argv = {"quavex-record"};
    // The pointers are taken in a second loop, after `args` has stopped growing: an insertion may
    // move the strings and leave earlier pointers dangling.
    for (const std::string& a : args) argv.push_back(a.c_str());
    RecordOptions o;
    EXPECT_EQ(ParseRecordOptions(int(argv.size()), argv.data(), o), presses == 32 ? -1 : 2)
        << presses;
  }
}

using test::CommandRun;
using test::ReadText;

// quavex-record as a user runs it.
CommandRun RunRecordCommand(const std::string& arguments) {
  // The arguments are pasted into a shell command line, so quoting is up to the caller; this is
  // how the option tests pass an empty value as ''.
  return test::RunCommand(std::string(QX_BINARY_DIR) + "/quavex-record " + arguments);
}

TEST(RecorderCommand, PrintsOneSummaryLineAndExitsByItsEnd) {
  const CommandRun run = RunRecordCommand("--dir " + std::string(QX_DATA_DIR) + " --keys 5");
  EXPECT_EQ(run.status, 0);
  // On standard error: standard output carries only an output sent there.
  EXPECT_EQ(run.err.rfind("quavex-record: stopped at keys limit after 5 script bytes, ", 0), 0u)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  EXPECT_EQ(run.out, "");
  TempDir dir;
  // The folder `missing` does not exist, so the state cannot be created. Status 1 stands for a
  // failed output, apart from the 2 of a wrong command line.
  EXPECT_EQ(RunRecordCommand("--keys 1 --state " + dir.path + "/missing/state.json").status, 1)
      << "an output that cannot be written is no success";
}

// The whole of standard error is compared, so a second line, a usage text or a run summary would
// fail the case. The 20-digit number is beyond 64 bits and must be refused, not wrapped or
// clipped.
TEST(RecorderCommand, OptionErrorsAreOneLineInPlainWordsWithStatus2) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--keys x", "--keys needs a whole number from 0 up, not 'x'"},
      {"--keys 1.5", "--keys needs a whole number from 0 up, not '1.5'"},
      {"--rounds -1", "--rounds needs a whole number from 0 up, not '-1'"},
      {"--rounds 99999999999999999999",
       "--rounds needs a whole number from 0 up, not '99999999999999999999'"},
      {"--until-ms 1e3", "--until-ms needs a whole number of milliseconds from 0 up, not '1e3'"},
      // An empty value is a mistake, not the option left out.
      {"--keys ''", "--keys needs a whole number from 0 up, not ''"},
      {"--speaker ''", "--speaker needs cone or flat, not ''"},
      {"--keys 1 --wav ''", "--wav needs a name, not ''"},
      {"--pass-rate 0", "--pass-rate needs a whole number from 1000 to 10000000, not '0'"},
      {"--hold 0", "--hold needs a scan code from 1 to 127, not '0'"},
      {"--speaker tin", "--speaker needs cone or flat, not 'tin'"},
      {"--press-key 12",
       "--press-key needs T:SCAN, a time in ms from 0 up and a scan code from 1 to 127, not '12'"},
      {"--press-key 5:300",
       "--press-key needs T:SCAN, a time in ms from 0 up and a scan code from 1 to 127, not "
       "'5:300'"},
      {"--press-key -5:30",
       "--press-key needs T:SCAN, a time in ms from 0 up and a scan code from 1 to 127, not "
       "'-5:30'"},
      {"--state", "--state needs a value"},
      {"--keys 1 --keys 2", "--keys is given more than once"},
      {"--cues-off=maybe", "--cues-off takes no value"},
      {"--bogus", "unknown option '--bogus' (see --help)"},
      {"stray", "unexpected argument 'stray' (see --help)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandRun run = RunRecordCommand(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quavex-record: " + std::string(c.message) + "\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(RecorderCommand, ADirThatIsNotAReadableDirectoryIsRefusedBeforeAnythingIsWritten) {
  TempDir scratch;
  const std::string file = scratch / "a_file";
  std::ofstream(file) << "x";
  const struct {
    std::string dir, why;
  } cases[] = {
      {scratch / "none", "No such file or directory"},
      {file, "not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    // A new folder for each case, so that its being empty afterwards speaks for this run alone.
    TempDir out;
    const CommandRun run =
        RunRecordCommand("--dir " + c.dir + " --keys 10 --state " + (out / "s.json") + " --wav " +
                         (out / "a.wav") + " --log " + (out / "l.jsonl") + " --screenshot " +
                         (out / "s.png") + " --frames " + (out / "frames"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "quavex-record: --dir '" + c.dir + "' is not a readable directory (" + c.why + ")\n");
    // Five outputs are asked for, among them a directory for frames. An empty folder therefore
    // shows that --dir is checked before any of them is opened or created.
    EXPECT_TRUE(fs::is_empty(out.path)) << "nothing is written";
  }
}

TEST(RecorderCommand, SigintAndSigtermStopTheRunWithEveryOutputFinished) {
  const struct {
    int signal_number;
    const char* name;
  } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string recorder = std::string(QX_BINARY_DIR) + "/quavex-record";
    const std::string wav = dir / "a.wav", state = dir / "s.json", log = dir / "l.jsonl",
                      shot = dir / "s.png", out = dir / "err.txt";
    // An hour of virtual time: far longer than the test waits before its
    // signal, and a bound should the signal go unheard.
    const std::vector<std::string> args = {
        recorder,  "--dir", QX_DATA_DIR, "--until-ms", "3600000",      "--wav", wav,
        "--state", state,   "--log",     log,          "--screenshot", shot};
    // Started without waiting for its end, as the signal has to reach it in mid-run; its standard
    // error goes to the file `out`.
    const pid_t pid = test::StartCommand(args, out);
    ASSERT_GT(pid, 0);
    // Some seconds of sound written: the run is well under way.
    test::WaitForFileSize(wav, 500000);
    kill(pid, c.signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A process killed by the signal's default action would not count as exited, so this tells a
    // handled signal from an unhandled one before the code is read: 130 for SIGINT, 143 for
    // SIGTERM.
    ASSERT_TRUE(WIFEXITED(status)) << "the recorder handles the signal and exits";
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal_number);
    EXPECT_EQ(
        ReadText(out).rfind("quavex-record: stopped by " + std::string(c.name) + " after ", 0), 0u)
        << ReadText(out);

    // The WAV's header tells exactly the samples that follow it.
    const std::vector<uint8_t> audio = test::ReadBytes(wav);
    ASSERT_GT(audio.size(), 500000u);
    EXPECT_EQ(Le(audio, 4, 4), audio.size() - 8);
    EXPECT_EQ(Le(audio, 40, 4), audio.size() - 44);

    // The state as at a limit: the program did not end, the clock is where the sound ends.
    const json s = json::parse(ReadText(state));
    EXPECT_TRUE(s["ended"].is_null());
    EXPECT_NEAR(s["virtual_ms"].get<double>(),
                double(audio.size() - 44) / 2 / (kAudioRate / 1000.0), 1.0);
    // Every log line is whole, the last one no later than the end.
    std::ifstream lines(log);
    std::string line, last;
    int count = 0;
    while (std::getline(lines, line)) {
      ASSERT_TRUE(json::accept(line)) << line;
      last = line;
      ++count;
    }
    ASSERT_GT(count, 0);
    // An event dated after the stop would mean that the log and the state were closed at different
    // moments.
    EXPECT_LE(json::parse(last)["t_ms"].get<double>(), s["virtual_ms"].get<double>());
    const Png picture = ReadPng(shot);
    EXPECT_TRUE(picture.ok);
    EXPECT_EQ(picture.width, 640u);
  }
}

TEST(RecorderCommand, VersionIsTheProjectVersion) {
  const CommandRun run = RunRecordCommand("--version");
  EXPECT_EQ(run.status, 0);
  // The version goes to standard output, unlike the run's summary, since here it is the result
  // that was asked for.
  EXPECT_EQ(run.out, "quavex-record " QX_VERSION "\n");
}

TEST(RecorderCommand, WithoutDirItFindsItsDataAsTheWindowDoesAndSaysWhere) {
  TempDir work;  // a current folder without data: the build's share/ beside the recorder
  // The cd gives the recorder a current folder without data, and the relative log name then lands
  // in that folder. With no limit given, the run is one full round.
  const CommandRun found =
      test::RunCommand("cd " + work.path + " && " + QX_BINARY_DIR + "/quavex-record --log l.jsonl");
  EXPECT_EQ(found.status, 0);
  const std::string share = std::string(QX_BINARY_DIR) + "/share";
  EXPECT_EQ(found.err.rfind(
                "quavex-record: the data in " + share + " (the current folder has none)\n", 0),
            0u)
      << found.err;
  // The round it records is the demonstration's: a help page shown, the block loaded.
  std::ifstream log(work / "l.jsonl");
  bool page_shown = false, block_loaded = false;
  for (std::string line; std::getline(log, line);) {
    const json event = json::parse(line);
    // Assigned anew at each such event, so it is the last help page of the round that must have
    // had lines; `block_loaded` follows its own file's events in the same way.
    if (event["event"] == "help_page") page_shown = event["lines"].get<int>() > 0;
    if (event["event"] == "file" && event["name"] == "gaudeamu.snd")
      block_loaded = event["opened"].get<bool>();
  }
  EXPECT_TRUE(page_shown);
  EXPECT_TRUE(block_loaded);

  // A --dir without a help file is said to be one.
  const CommandRun bare = RunRecordCommand("--keys 5 --dir " + work.path);
  EXPECT_EQ(bare.status, 0);
  EXPECT_EQ(bare.err.rfind("quavex-record: no help file (qvx.hlp) in " + work.path +
                               ": the built-in palette, and each help page shows its error line\n",
                           0),
            0u)
      << bare.err;
}

}  // namespace
}  // namespace qx
