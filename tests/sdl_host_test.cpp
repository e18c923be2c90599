// SPDX-License-Identifier: MIT
// The window host without a display server: SDL's dummy video and audio
// drivers stand in, and keys and the close request arrive as SDL events.
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/program_events.h"
#include "platform/hosts/audio_pacer.h"
#include "platform/hosts/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_events.h"
#include "shell/main_loop.h"
#include "tests/support/command.h"
#include "tests/support/program_rig.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

struct HookLog {
  Machine* m = nullptr;
  std::vector<uint8_t> codes;
  static void Hook(void* self) {
    auto* log = static_cast<HookLog*>(self);
    log->codes.push_back(log->m->in_port60());
  }
};

class SdlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(host.open());
    machine = std::make_unique<Machine>(MachineConfig{}, host, sink);
    log.m = machine.get();
    machine->install_keyboard_hook(HookLog::Hook, &log);
  }
  void TearDown() override {
    machine.reset();
    host.close();
  }
  // The host's next call at a new clock tick, where it gives its keys.
  void NextTick() { machine->pause_ms(1); }
  static void Push(Uint32 type, SDL_Scancode key, bool repeat = false) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = key;
    event.key.repeat = repeat;
    SDL_PushEvent(&event);
  }
  SdlHost host;
  MachineEvents sink;
  std::unique_ptr<Machine> machine;
  HookLog log;
};

TEST_F(SdlHostTest, KeysArriveAsPcScanCodes) {
  struct Case {
    SDL_Scancode key;
    uint8_t scan;
  };
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},  {SDL_SCANCODE_1, 2},          {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_Q, 16},      {SDL_SCANCODE_A, 30},         {SDL_SCANCODE_M, 50},
      {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_SPACE, 57},     {SDL_SCANCODE_LCTRL, 29},
      {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_RSHIFT, 54},    {SDL_SCANCODE_LALT, 56},
      {SDL_SCANCODE_F1, 59},     {SDL_SCANCODE_F10, 68},       {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_HOME, 71},   {SDL_SCANCODE_UP, 72},        {SDL_SCANCODE_PAGEUP, 73},
      {SDL_SCANCODE_LEFT, 75},   {SDL_SCANCODE_RIGHT, 77},     {SDL_SCANCODE_END, 79},
      {SDL_SCANCODE_DOWN, 80},   {SDL_SCANCODE_PAGEDOWN, 81},  {SDL_SCANCODE_INSERT, 82},
      {SDL_SCANCODE_DELETE, 83}, {SDL_SCANCODE_KP_8, 72},      {SDL_SCANCODE_KP_ENTER, 28},
      {SDL_SCANCODE_SLASH, 53},  {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    log.codes.clear();
    Push(SDL_KEYDOWN, c.key);
    Push(SDL_KEYUP, c.key);
    NextTick();
    EXPECT_EQ(log.codes, (std::vector<uint8_t>{c.scan, uint8_t(c.scan | 0x80)}));
  }
}

TEST_F(SdlHostTest, HeldKeyRepeatsAndFocusLossReleasesIt) {
  Push(SDL_KEYDOWN, SDL_SCANCODE_DOWN);
  Push(SDL_KEYDOWN, SDL_SCANCODE_DOWN, true);
  NextTick();
  EXPECT_EQ(log.codes, (std::vector<uint8_t>{80, 80}));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&focus);
  NextTick();
  EXPECT_EQ(log.codes.back(), 80 | 0x80);
  EXPECT_FALSE(machine->physically_down(80));
}

// A key reaches the machine at the first call of a clock tick, where the
// headless host gives a recorded key too: one given at a call at the same
// tick again waits for the next tick, so that a recorded session plays
// again at the same place of the program.
TEST_F(SdlHostTest, KeysComeOnlyAtTheFirstCallOfAClockTick) {
  NextTick();
  Push(SDL_KEYDOWN, SDL_SCANCODE_A);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&focus);
  machine->sync();  // the host called at the same tick again
  EXPECT_TRUE(log.codes.empty());
  NextTick();
  EXPECT_EQ(log.codes, (std::vector<uint8_t>{30, 30 | 0x80}));
}

SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 1000; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  return nullptr;
}

// Whether the window shows white at (x, y) of its surface; false for black.
bool WhiteAt(SDL_Window* window, int x, int y) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x];
  return pixel == SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF);
}

TEST_F(SdlHostTest, TitledWindowShowsThePictureAtFourToThreeLetterboxed) {
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "Quavex");
  // An all-white picture (colour 15 as EGA white).
  std::vector<uint8_t> picture(640 * 350, 15);
  uint8_t palette[16] = {};
  palette[15] = 0x3F;
  struct Case {
    int w, h;
    SDL_Point inside, bar_before, bar_after;  // the bars are black
  };
  const Case cases[] = {
      {1000, 500, {500, 250}, {150, 250}, {850, 250}},  // 666 x 500 from x 167
      {800, 800, {400, 400}, {400, 90}, {400, 710}},    // 800 x 600 from y 100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    SDL_SetWindowSize(window, c.w, c.h);
    host.present(picture.data(), palette, 1);
    SDL_Delay(40);  // one display refresh since the last picture
    host.on_time(*machine);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_EQ(surface->w, c.w);
    EXPECT_TRUE(WhiteAt(window, c.inside.x, c.inside.y));
    EXPECT_FALSE(WhiteAt(window, c.bar_before.x, c.bar_before.y));
    EXPECT_FALSE(WhiteAt(window, c.bar_after.x, c.bar_after.y));
  }
}

// A palette register changed alone recolours what the picture shows in it,
// as the help page's blinking line changes one register; a change of other
// registers besides leaves it as it is.
TEST_F(SdlHostTest, APaletteChangeAloneRecoloursThePicture) {
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 640, 480);
  std::vector<uint8_t> picture(640 * 350, 0);
  std::fill(picture.begin(), picture.begin() + 640 * 175, 3);  // the top half in colour 3
  uint8_t palette[16] = {};
  struct Step {
    int reg;
    uint8_t value;
    bool white;  // what the top half then shows
  };
  const Step steps[] = {
      {3, 0x00, false}, {3, 0x3F, true}, {9, 0x01, true}, {3, 0x00, false}, {12, 0x3F, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE("register " + std::to_string(step.reg) + " := " + std::to_string(step.value));
    palette[step.reg] = step.value;
    host.present(picture.data(), palette, 1);
    SDL_Delay(40);  // one display refresh since the last picture
    host.on_time(*machine);
    EXPECT_EQ(WhiteAt(window, 320, 100), step.white);
    EXPECT_FALSE(WhiteAt(window, 320, 400));  // colour 0 stays black
  }
}

// How one source column (or row) is shown along a window line, over the
// span around where it should be: the sum of its white, in window pixels,
// and how many window pixels are neither white nor black.
struct Shown {
  double coverage = 0;
  int mixed = 0;
};
Shown ShownAt(SDL_Surface* surface, bool across, int line, double start, double size) {
  Shown shown;
  const int end = int(std::ceil(start + size));
  for (int i = std::max(0, int(start) - 1); i <= end; ++i) {
    const int x = across ? i : line, y = across ? line : i;
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint8_t r, g, b;
    SDL_GetRGB(reinterpret_cast<const uint32_t*>(row)[x], surface->format, &r, &g, &b);
    shown.coverage += g / 255.0;
    if (g != 0 && g != 255) ++shown.mixed;
  }
  return shown;
}

TEST_F(SdlHostTest, EverySourceColumnAndRowIsShownAsWideAndAsHighAsTheOthers) {
  SDL_Window* window = TheWindow();
  ASSERT_NE(window, nullptr);
  uint8_t palette[16] = {};
  palette[15] = 0x3F;
  // White stripes one source pixel wide (high), two black between them.
  std::vector<uint8_t> columns(640 * 350, 0), rows(640 * 350, 0);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      if (x % 3 == 0) columns[size_t(y * 640 + x)] = 15;
      if (y % 3 == 0) rows[size_t(y * 640 + x)] = 15;
    }
  struct Case {
    int w, h;    // the window
    int x0, y0;  // where the 4:3 picture lies in it
    int pw, ph;  // and its size
  };
  const Case cases[] = {
      {1280, 960, 0, 0, 1280, 960},    // twice 640 x 480: columns 2 pixels, rows 2.74
      {1000, 750, 0, 0, 1000, 750},    // columns 1.5625, rows 2.14
      {1366, 768, 171, 0, 1024, 768},  // letterboxed at the sides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    SDL_SetWindowSize(window, c.w, c.h);
    for (const bool across : {true, false}) {
      host.present((across ? columns : rows).data(), palette, 1);
      SDL_Delay(40);  // one display refresh since the last picture
      host.on_time(*machine);
      SDL_Surface* surface = SDL_GetWindowSurface(window);
      ASSERT_EQ(surface->w, c.w);
      const double size = across ? c.pw / 640.0 : c.ph / 350.0;
      const int line = across ? c.y0 + c.ph / 2 : c.x0 + c.pw / 2;
      const int stripes = across ? 640 : 350;
      double least = 1e9, most = 0;
      int most_mixed = 0;
      for (int k = 0; k + 1 < stripes; k += 3) {
        const Shown shown = ShownAt(surface, across, line, (across ? c.x0 : c.y0) + k * size, size);
        least = std::min(least, shown.coverage);
        most = std::max(most, shown.coverage);
        most_mixed = std::max(most_mixed, shown.mixed);
      }
      EXPECT_NEAR(least, size, 0.02) << (across ? "columns" : "rows");
      EXPECT_NEAR(most, size, 0.02) << (across ? "columns" : "rows");
      // Sharp, not blurred: only the window pixel on each of its two borders
      // mixes, and none where the scale is whole.
      EXPECT_LE(most_mixed, size == std::floor(size) ? 0 : 2) << (across ? "columns" : "rows");
    }
  }
}

TEST_F(SdlHostTest, ClosingTheWindowEndsTheRunOnceAtTheNextWait) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // The host only asks; the machine ends the run at its next wait.
  EXPECT_NO_THROW(host.on_time(*machine));
  EXPECT_THROW(machine->pause_ms(1), HostClosed);
  // The ending itself may still wait; it is not ended a second time.
  EXPECT_NO_THROW(machine->pause_ms(1));
}

TEST_F(SdlHostTest, ClosingWhileTheProgramEndsByAKeyLetsItEndInOrder) {
  // Alt+F4: the F4 stops the program, the close request arrives while the
  // program gives the display and the keyboard back (inside its handler).
  struct Ending {};
  try {
    throw Ending{};
  } catch (const Ending&) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_NO_THROW(host.on_time(*machine));
  }
}

// The demonstration on `host` up to a virtual time.
void RunDemo(Host& host, int64_t until_ms) {
  test::ProgramRig rig(test::RigStart::Fresh, {.stop_at_ms = until_ms, .host = &host});
  EXPECT_THROW(RunProgram(rig.q()), RecordingLimit);
}

// The demonstration's sound up to a virtual time, as the recorder renders it.
std::vector<int16_t> HeadlessSound(int64_t until_ms) {
  std::vector<int16_t> sound;
  HeadlessHost host;
  host.on_audio(
      [](void* to, const int16_t* samples, size_t count) {
        static_cast<std::vector<int16_t>*>(to)->insert(
            static_cast<std::vector<int16_t>*>(to)->end(), samples, samples + count);
      },
      &sound);
  RunDemo(host, until_ms);
  return sound;
}

// Whether `stream`, as a sound device got it from its very first sample,
// is silence, no less of it than the cushion (more only if the device ran
// before the program's first sample came), and then `recording` sample for
// sample for a second: the start click whole and once.
::testing::AssertionResult PlaysTheRecordingAfterTheCushion(const std::vector<int16_t>& stream,
                                                            const std::vector<int16_t>& recording) {
  const size_t cushion = AudioPacer::CushionSamples(SdlHost::kLagMs);
  size_t lag = 0;
  while (lag < stream.size() && stream[lag] == 0) ++lag;
  size_t lead = 0;  // the recording begins in silence too
  while (lead < recording.size() && recording[lead] == 0) ++lead;
  if (lag < cushion + lead)
    return ::testing::AssertionFailure()
           << "the stream's sound starts " << lag << " samples in, before the cushion's end";
  lag -= lead;
  const size_t second = size_t(kAudioRate);
  if (stream.size() < lag + second || recording.size() < second)
    return ::testing::AssertionFailure()
           << "less than a second of sound: the stream holds " << stream.size()
           << " samples, the recording " << recording.size();
  for (size_t i = 0; i < second; ++i)
    if (stream[lag + i] != recording[i])
      return ::testing::AssertionFailure()
             << "sample " << i << " of the recording is " << recording[i] << ", the stream has "
             << stream[lag + i];
  return ::testing::AssertionSuccess();
}

std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes, size_t from = 0) {
  std::vector<int16_t> samples(bytes.size() > from ? (bytes.size() - from) / 2 : 0);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + from, samples.size() * 2);
  return samples;
}

// The window host on a machine that is slow through its start (as a
// sanitizer build is, or a busy one): once the start click has begun, the
// program is held up for `hold_ms` before graphics open.
class SlowStartHost : public Host {
 public:
  SlowStartHost(SdlHost& host, uint32_t hold_ms) : host_(host), hold_ms_(hold_ms) {}
  void on_time(Machine& machine) override {
    if (sounded_ && !held_ && !machine.in_graphics()) {
      held_ = true;
      SDL_Delay(hold_ms_);
    }
    host_.on_time(machine);
  }
  void present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) override {
    host_.present(indices, palette16, frame);
  }
  void audio(const int16_t* samples, size_t count) override {
    sounded_ = sounded_ || std::any_of(samples, samples + count, [](int16_t s) { return s != 0; });
    host_.audio(samples, count);
  }
  bool wants_audio() const override { return host_.wants_audio(); }
  void keep_pace(Machine& machine) override { host_.keep_pace(machine); }

 private:
  SdlHost& host_;
  uint32_t hold_ms_;
  bool sounded_ = false, held_ = false;
};

// The window's sound as a sound device gets it (SDL's disk writer, which
// also takes its samples some 5 % fast), from its very first sample: the
// cushion of silence, then the recording, however long the start takes.
TEST(SdlHostSound, TheStreamIsTheRecordingAfterTheCushionFromItsFirstSample) {
  struct Case {
    const char* name;
    uint32_t hold_ms;
  };
  const Case cases[] = {{"a start as fast as this machine's", 0},
                        {"a start held up after the click has begun", 150}};
  constexpr int64_t kRunMs = 1500;
  const std::vector<int16_t> recording = HeadlessSound(kRunMs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "stream.raw").c_str(), 1);
    {
      SdlHost window;
      ASSERT_TRUE(window.open());
      SlowStartHost host(window, c.hold_ms);
      RunDemo(host, kRunMs);
      window.close();
    }
    EXPECT_TRUE(
        PlaysTheRecordingAfterTheCushion(Samples(test::ReadBytes(dir / "stream.raw")), recording));
  }
}

// The window program itself, as a user starts it (only the dummy video
// driver asked for by name, so that no display is needed) and as the end of
// a session stops it (SIGTERM, which ends it in order with exit code 143),
// with the sound model chosen by QUAVEX_SPEAKER: its sound device gets the
// recorder's WAV of the same model.
TEST(WindowProgramSound, TheDeviceGetsTheRecordersWavOfTheSpeakerModelChosen) {
  struct Case {
    const char* name;
    const char* environment;  // for the window program
    const char* option;       // for the recorder
  };
  const Case cases[] = {
      {"QUAVEX_SPEAKER unset: the cone", "", ""},
      {"QUAVEX_SPEAKER=flat", "QUAVEX_SPEAKER=flat ", "--speaker flat "},
      {"QUAVEX_SPEAKER=loud: not a model, so the cone", "QUAVEX_SPEAKER=loud ", ""},
  };
  const std::string bin = QX_BINARY_DIR;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const test::CommandRun window = test::RunCommand(
        "cd " + bin +
        "/share && env -u QUAVEX_SPEAKER SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk " +
        "SDL_DISKAUDIOFILE=" + (dir / "stream.raw") + " " + c.environment +
        "timeout --preserve-status -s TERM 2.5 " + bin + "/quavex");
    EXPECT_EQ(window.status, 128 + SIGTERM) << window.err;
    const test::CommandRun recorder =
        test::RunCommand(bin + "/quavex-record --dir " + bin + "/share --until-ms 1500 " +
                         c.option + "--wav " + (dir / "recording.wav"));
    ASSERT_EQ(recorder.status, 0) << recorder.err;
    const std::vector<uint8_t> wav = test::ReadBytes(dir / "recording.wav");
    ASSERT_GE(wav.size(), 44u);
    ASSERT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_TRUE(PlaysTheRecordingAfterTheCushion(Samples(test::ReadBytes(dir / "stream.raw")),
                                                 Samples(wav, 44)));
  }
}

}  // namespace
}  // namespace qx
