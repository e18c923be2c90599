// SPDX-License-Identifier: MIT
// The emulated machine on the headless host: clock, frames, keyboard, timer
// tick and read-only files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/keys.h"
#include "platform/hosts/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_events.h"
#include "shell/key_reader.h"
#include "tests/support/event_log.h"
#include "tests/support/program_rig.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

// A machine on a headless host that records the frames it is shown.
struct Rig {
  // The constructor registers its callback and then builds the machine, so frames presented from
  // the first tick on are recorded. stop_at_ms = -1 means no limit: the tests that take the
  // default run on without a RecordingLimit.
  explicit Rig(int pass_rate = kDefaultPassRate, int64_t stop_at_ms = -1,
               const char* data_dir = ".") {
    MachineConfig config;
    config.pass_rate = pass_rate;
    config.stop_at_ms = stop_at_ms;
    config.data_dir = data_dir;
    // The host keeps the address of this Rig for the callback, so a Rig must stay where it was
    // built. The callback drops the pixels and the palette and stores just the frame number, which
    // is what the frame tests compare.
    host.on_frame([](void* self, const uint8_t*, const uint8_t*,
                     uint64_t frame) { static_cast<Rig*>(self)->frames.push_back(frame); },
                  this);
    m = std::make_unique<Machine>(config, host, sink);
  }
  // host and sink are declared before m, so members are destroyed with the machine first, while
  // the host and the log it was given still exist. Keep m last.
  HeadlessHost host;
  test::EventLog sink;  // the files the machine reports
  std::vector<uint64_t> frames;
  std::unique_ptr<Machine> m;
};

// ---- clock -------------------------------------------------------------------

TEST(MachineClock, ManyShortPausesEqualOneLongPauseForAnyPassRate) {
  for (int rate : {60200, 44101, 20000, 33333}) {
    SCOPED_TRACE(rate);
    // One second is 5 * rate ticks, so a millisecond is rarely a whole number of them: at 44101 it
    // is 220.505. A clock that dropped the .505 on each pause would be 505 ticks behind after 1000
    // pauses, so the fraction has to be carried from one pause to the next.
    Rig short_steps(rate), one_step(rate);
    for (int i = 0; i < 1000; ++i) short_steps.m->pause_ms(1);
    one_step.m->pause_ms(1000);
    EXPECT_EQ(short_steps.m->now_ticks(), one_step.m->now_ticks());
    EXPECT_EQ(one_step.m->now_ticks(), 5ull * uint64_t(rate));
    // Starts from a time that is already advanced and uses another step length, so the carried
    // fraction must also hold for 7 * 3 ms against one pause of 21 ms.
    for (int i = 0; i < 7; ++i) short_steps.m->pause_ms(3);
    one_step.m->pause_ms(21);
    EXPECT_EQ(short_steps.m->now_ticks(), one_step.m->now_ticks());
  }
}

TEST(MachineClock, DefaultRateHasWholeTicksPerMillisecondAndFrame) {
  Rig rig;
  rig.m->pause_ms(1);
  EXPECT_EQ(rig.m->now_ticks(), 301u);
  // At 301 ticks per millisecond a second has 301000 ticks, and 301000 / 70 frames gives exactly
  // 4300. Tests on the default rig rely on these two round numbers.
  EXPECT_EQ(rig.m->frame_ticks(1), 4300u);
  EXPECT_DOUBLE_EQ(rig.m->now_ms(), 1.0);
}

TEST(MachineClock, WaitRetraceGoesToTheNextFrameStrictlyAfterNow) {
  Rig rig;
  rig.m->wait_retrace();
  EXPECT_EQ(rig.m->now_ticks(), 4300u);  // from the start of frame 0
  rig.m->wait_retrace();
  EXPECT_EQ(rig.m->now_ticks(), 8600u);  // from exactly a boundary: a whole frame
  rig.m->pause_ms(1);
  // The clock stands at 8600 + 301 = 8901, inside frame 2, so the wait covers just the remaining
  // 3999 ticks up to 3 * 4300 = 12900.
  rig.m->wait_retrace();
  EXPECT_EQ(rig.m->now_ticks(), 12900u);  // from inside a frame: its end
  EXPECT_EQ(rig.m->frame_index(), 3u);
}

TEST(MachineClock, SeventyRetracesMakeOneSecondAtAnOddRate) {
  // At this rate a frame is 220505 / 70 = 3150.07 ticks. Adding a rounded 3150 each time would
  // reach 220500 after 70 frames, 5 ticks short, so each boundary must be derived from the frame
  // number and not from the one before.
  Rig rig(44101);
  uint64_t previous = 0;
  for (uint64_t n = 1; n <= 70; ++n) {
    rig.m->wait_retrace();
    ASSERT_EQ(rig.m->frame_index(), n);
    ASSERT_EQ(rig.m->now_ticks(), rig.m->frame_ticks(n));
    ASSERT_GT(rig.m->now_ticks(), previous);
    previous = rig.m->now_ticks();
  }
  EXPECT_EQ(rig.m->now_ticks(), 5ull * 44101);
}

TEST(MachineClock, StopTimeEndsTheFirstWaitThatReachesIt) {
  Rig by_pause(60200, 100);
  by_pause.m->pause_ms(60);
  // The two pauses add up to 120 ms, but the clock must halt at the limit of 100 and not run on to
  // the end of the pause that hit it.
  EXPECT_THROW(by_pause.m->pause_ms(60), RecordingLimit);
  EXPECT_DOUBLE_EQ(by_pause.m->now_ms(), 100.0);

  Rig by_retrace(44101, 20);
  by_retrace.m->wait_retrace();  // 14.3 ms
  EXPECT_THROW(by_retrace.m->wait_retrace(), RecordingLimit);
  // The limit of 20 ms is 4410.1 ticks here, which no whole tick matches. The clock therefore
  // stops a fraction of a tick late, and one tick is about 0.0045 ms, well inside the 0.01
  // allowed.
  EXPECT_GE(by_retrace.m->now_ms(), 20.0);
  EXPECT_LT(by_retrace.m->now_ms(), 20.01);

  // The mixer's long Accord is a wait too: it stops at the limit, not after.
  Rig by_mixer(60200, 100);
  // Interrupts are off as they are while the mixer runs, so the limit must be noticed by
  // speaker_slot itself. The loop offers 200 ms of slots at one tick each, twice what is needed to
  // reach the limit.
  by_mixer.m->disable_interrupts();
  EXPECT_THROW(for (int slot = 0; slot < 301 * 200; ++slot) by_mixer.m->speaker_slot(0x4A),
               RecordingLimit);
  EXPECT_DOUBLE_EQ(by_mixer.m->now_ms(), 100.0);

  // A limit beyond what the clock can count is no limit at all.
  Rig far_away(60200, int64_t(1) << 62);
  // 2^62 ms times 301 ticks does not fit in 64 bits. A wrapped product could give a limit in the
  // past or near future, which this pause of ten seconds would run into.
  EXPECT_NO_THROW(far_away.m->pause_ms(10000));
  EXPECT_DOUBLE_EQ(far_away.m->now_ms(), 10000.0);
}

// ---- frames ------------------------------------------------------------------

TEST(MachineFrames, PresentedOncePerBoundaryAndOnlyWhenThePictureChanged) {
  Rig rig;
  rig.m->init_graph();
  // 100 ms is 30100 ticks, exactly 7 * 4300, so the pause ends on boundary 7 and the next one on
  // boundary 14. The frame numbers expected further down count from there.
  rig.m->pause_ms(100);  // seven boundaries, the first picture is new
  EXPECT_EQ(rig.frames, (std::vector<uint64_t>{1}));
  rig.m->pause_ms(100);  // nothing drawn
  EXPECT_EQ(rig.frames.size(), 1u);

  rig.m->put_pixel(10, 10, 4);
  rig.m->pause_ms(1);  // still inside frame 14
  EXPECT_EQ(rig.frames.size(), 1u);
  // Boundary 15 is the first after the pixel changed, so the new picture carries that number.
  // Frame numbers follow the clock and are not a count of the pictures presented.
  rig.m->wait_retrace();
  EXPECT_EQ(rig.frames, (std::vector<uint64_t>{1, 15}));

  // drawn over with what was there: no new picture
  rig.m->put_pixel(10, 10, 4);
  rig.m->set_palette_register(3, rig.m->palette_register(3));
  rig.m->wait_retrace();
  EXPECT_EQ(rig.frames.size(), 2u);
  // a palette change alone is a new picture
  rig.m->set_palette_register(3, 0x3F);
  rig.m->wait_retrace();
  EXPECT_EQ(rig.frames, (std::vector<uint64_t>{1, 15, 17}));
}

TEST(MachineFrames, FramesPassedDuringTheMixerShowItsPicture) {
  Rig rig;
  rig.m->init_graph();
  rig.m->wait_retrace();
  rig.m->put_pixel(0, 0, 9);
  rig.m->disable_interrupts();
  // The slots cross boundaries 2, 3 and 4 with interrupts off. The pixel is new at boundary 2 and
  // unchanged at the other two, so one more frame is expected, numbered 2 rather than 4.
  for (int slot = 0; slot < 3 * 4300; ++slot) rig.m->speaker_slot(0x48);
  rig.m->out_port61(0x48);
  rig.m->enable_interrupts();
  EXPECT_EQ(rig.frames, (std::vector<uint64_t>{1, 2}));
}

// ---- keyboard ------------------------------------------------------------------

struct HookLog {
  Machine* m;
  std::vector<uint8_t> codes;
  // Called for each code the machine delivers. It reads the code from port 60h as a keyboard
  // interrupt handler would, so the log also proves that the port holds the right code at the
  // moment of the call.
  static void Hook(void* self) {
    auto* log = static_cast<HookLog*>(self);
    log->codes.push_back(log->m->in_port60());
  }
};

TEST(MachineKeyboard, HookSeesEveryCodeAndTheBufferTakesOnlyTypingKeys) {
  Rig rig;
  HookLog log{rig.m.get(), {}};
  rig.m->install_keyboard_hook(HookLog::Hook, &log);
  struct Case {
    uint8_t code;
    bool buffered;
  };
  const Case cases[] = {
      {42, false}, {42 | 0x80, false},               // Shift
      {29, false}, {56, false},                      // Ctrl, Alt
      {58, false}, {69, false},        {70, false},  // the locks
      {91, false}, {92, false},                      // the system keys
      {30, true},  {30 | 0x80, false},               // "a"
      {72, true},                                    // Up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    const bool before = rig.m->key_waiting();
    rig.m->key_event(c.code);
    ASSERT_EQ(log.codes.back(), c.code);
    if (c.buffered) {
      EXPECT_TRUE(rig.m->key_waiting());
      EXPECT_EQ(rig.m->read_key() >> 8, c.code);
      EXPECT_FALSE(rig.m->key_waiting());
    } else {
      EXPECT_EQ(rig.m->key_waiting(), before);
    }
  }
  EXPECT_TRUE(rig.m->physically_down(29));
  EXPECT_FALSE(rig.m->physically_down(30));
}

TEST(MachineKeyboard, TypedKeysCarryTheirCharacterAndAFullBufferDrops) {
  Rig rig;
  const uint8_t typed[] = {30, 28, 1, 57, 2};  // a, Enter, Esc, Space, 1
  // A key word is the scan code times 256 plus the character: "a" is 30 * 256 + 97 = 7777.
  const uint16_t expected[] = {30 << 8 | 'a', 28 << 8 | 13, 1 << 8 | 27, 57 << 8 | ' ',
                               2 << 8 | '1'};
  for (uint8_t code : typed) rig.m->key_event(code);
  for (uint16_t key : expected) EXPECT_EQ(rig.m->read_key(), key);
  EXPECT_FALSE(rig.m->key_waiting());

  // Twenty presses cycle through codes 16 to 25 twice. The buffer holds 16 keys, so the last four
  // are lost and the key taken as number n, from 0, has code 16 + n % 10: number 10 is 16 again.
  for (int i = 0; i < 20; ++i) rig.m->key_event(uint8_t(16 + i % 10));
  int taken = 0;
  while (rig.m->key_waiting()) {
    EXPECT_EQ(rig.m->read_key() >> 8, 16 + taken % 10);  // the oldest are kept
    ++taken;
  }
  EXPECT_EQ(taken, 16);
}

// The characters a program reads are those of the US layout with the shift
// states held at the press; Alt changes none, and Ctrl types only the
// control codes.
TEST(MachineKeyboard, ShiftAndCtrlGiveTheCharactersOfTheKeyboardService) {
  Rig rig;
  struct Case {
    std::vector<uint8_t> held;  // pressed before the key and released after it
    uint8_t key;
    int typed;  // the character, or -1: nothing buffered
  };
  const Case cases[] = {
      {{}, 19, 'r'},    {{42}, 19, 'R'},   {{54}, 2, '!'},  {{42}, 40, '"'}, {{29}, 48, 2},
      {{29}, 46, 3},    {{29, 42}, 48, 2}, {{29}, 57, ' '}, {{29}, 2, -1},   {{29}, 3, 0},
      {{29}, 26, 0x1B}, {{29}, 28, '\n'},  {{56}, 19, 'r'}, {{56}, 77, 0},   {{42}, 72, 0},
      {{}, 59, 0},      {{}, 74, '-'},     {{42}, 78, '+'}, {{}, 86, '\\'},  {{}, 91, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    for (uint8_t h : c.held) rig.m->key_event(h);
    rig.m->key_event(c.key);
    rig.m->key_event(uint8_t(c.key | 0x80));
    for (uint8_t h : c.held) rig.m->key_event(uint8_t(h | 0x80));
    if (c.typed < 0) {
      EXPECT_FALSE(rig.m->key_waiting());
      continue;
    }
    ASSERT_TRUE(rig.m->key_waiting());
    EXPECT_EQ(rig.m->read_key(), c.key << 8 | c.typed);
    EXPECT_FALSE(rig.m->key_waiting());
  }
}

TEST(MachineKeyboard, KeysWaitWhileInterruptsAreOff) {
  Rig rig;
  HookLog log{rig.m.get(), {}};
  rig.m->install_keyboard_hook(HookLog::Hook, &log);
  rig.m->disable_interrupts();
  rig.m->key_event(44);
  rig.m->key_event(44 | 0x80);
  // Lets time pass with interrupts still off, to show that the waiting codes are held back until
  // enable_interrupts and not merely until the next step of the clock.
  rig.m->speaker_slot(0x4A);
  EXPECT_TRUE(log.codes.empty());
  EXPECT_FALSE(rig.m->key_waiting());
  rig.m->enable_interrupts();
  EXPECT_EQ(log.codes, (std::vector<uint8_t>{44, 44 | 0x80}));
  EXPECT_TRUE(rig.m->key_waiting());
}

TEST(MachineKeyboard, FocusLossReleasesEveryHeldKey) {
  Rig rig;
  HookLog log{rig.m.get(), {}};
  rig.m->install_keyboard_hook(HookLog::Hook, &log);
  for (uint8_t code : {uint8_t(56), uint8_t(30), uint8_t(72), uint8_t(30 | 0x80)})
    rig.m->key_event(code);
  log.codes.clear();
  rig.m->release_all_keys();
  EXPECT_EQ(log.codes, (std::vector<uint8_t>{56 | 0x80, 72 | 0x80}));
  EXPECT_FALSE(rig.m->physically_down(56));
  EXPECT_FALSE(rig.m->physically_down(72));

  // Pressed while interrupts are off, a key still waiting in the keyboard is
  // let go after its press, not left down; one let go meanwhile stays up.
  rig.m->key_event(56);
  rig.m->key_event(29);
  rig.m->disable_interrupts();
  rig.m->key_event(30);
  rig.m->key_event(29 | 0x80);
  log.codes.clear();
  rig.m->release_all_keys();
  rig.m->enable_interrupts();
  EXPECT_EQ(log.codes, (std::vector<uint8_t>{30, 29 | 0x80, 30 | 0x80, 56 | 0x80}));
  for (uint8_t key : {uint8_t(29), uint8_t(30), uint8_t(56)})
    EXPECT_FALSE(rig.m->physically_down(key));
}

TEST(MachineKeyboard, KeyHeldFromTheStartReachesTheKeyDownTable) {
  test::ProgramRig rig;
  Quavex& q = rig.q();
  rig.host.hold_key(56);
  // Key 2 goes down at 50 ms and up at 150 ms. The pauses below bring the clock to 10, 60 and 160
  // ms, so the table is read before the press, between the two events and after the release.
  rig.host.schedule_key(50, 150, 2);
  rig.m().pause_ms(10);  // the held key arrives before any hook is in place
  InstallKeyboardHook(q);
  // The press of key 56 came before the hook was there to see it, so installing the hook must
  // bring keys already held into the table. Otherwise the key would read as up until it was
  // pressed again.
  EXPECT_EQ(q.KeyDownTable[56], 1);
  EXPECT_EQ(q.KeyDownTable[2], 0);
  rig.m().pause_ms(50);
  EXPECT_EQ(q.KeyDownTable[2], 1);
  EXPECT_TRUE(rig.m().key_waiting());
  rig.m().pause_ms(100);
  EXPECT_EQ(q.KeyDownTable[2], 0);
  EXPECT_EQ(q.KeyDownTable[56], 1);
}

// ---- timer tick ------------------------------------------------------------------

// The counting loop of the speed calibration: passes between two ticks.
struct Calibration {
  uint32_t counter = 0;
  bool started = false, done = false;
  uint32_t result = 0;
  int ticks = 0;
  static void Tick(void* self) {
    auto* c = static_cast<Calibration*>(self);
    ++c->ticks;
    // Counting starts at an arbitrary point within a tick period, so the first tick throws the
    // partial count away. The second tick stores a full period's count, and later ticks raise just
    // the ticks field.
    if (!c->started) {
      c->counter = 0;
      c->started = true;
    } else if (!c->done) {
      c->result = c->counter;
      c->done = true;
    }
  }
  uint32_t Run(Machine& m) {
    m.install_tick_hook(Tick, this);
    // done is set by Tick, which runs inside spend_counting_pass, so the loop ends on the pass in
    // which the second tick falls. It stays set, so an object measures once: another Run would
    // return the old result.
    while (!done) {
      ++counter;
      m.spend_counting_pass();
    }
    m.remove_tick_hook();
    return result;
  }
};

TEST(MachineTimer, CountingPassesBetweenTwoTicksFollowThePassRate) {
  for (int rate : {60200, 20000}) {
    SCOPED_TRACE(rate);
    Rig rig(rate);
    Calibration c;
    // A tick period is 65536 / 1193181 s, about 54.9 ms, and 8 * rate passes fit in a second. At
    // 60200 that gives about 26452 passes, at 20000 about 8788. The margin of 1.5 covers the
    // passes cut by the ticks at both ends.
    const double expected = 8.0 * rate * 65536 / 1193181;
    EXPECT_NEAR(c.Run(*rig.m), expected, 1.5);
    EXPECT_NEAR(rig.m->now_ms(), 2 * 65536000.0 / 1193181, 0.1);  // two tick periods
  }
  Rig rig;
  Calibration c;
  EXPECT_GT(c.Run(*rig.m), 18000u);  // the fastest speed class
}

TEST(MachineTimer, TicksAreCountedOnlyWithInterruptsOn) {
  Rig rig;
  Calibration c;
  c.started = c.done = true;  // just count the calls
  rig.m->install_tick_hook(Calibration::Tick, &c);
  rig.m->pause_ms(1000);
  EXPECT_EQ(c.ticks, 18);  // 18.2 per second
  rig.m->disable_interrupts();
  // A second of slots with interrupts off spans about 18 ticks. Just one request can stay pending,
  // so enable_interrupts adds one call, from 18 to 19, and the next second brings the usual 18 to
  // reach 37.
  for (int slot = 0; slot < 301000; ++slot) rig.m->speaker_slot(0x48);
  rig.m->enable_interrupts();
  EXPECT_EQ(c.ticks, 19);  // one request kept, the rest lost
  rig.m->pause_ms(1000);
  EXPECT_EQ(c.ticks, 37);
}

// ---- files -------------------------------------------------------------------

class MachineFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir + "/Music");
    std::filesystem::create_directories(dir + "/folder.snd");
    Write("/Music/GAUDEAMU.SND", "tune");
    Write("/qvx.hlp", "help");
    Write("/locked.snd", "old");
    chmod((dir + "/locked.snd").c_str(), 0444);
    // Host files no DOS name reaches: an empty base name.
    Write("/.snd", "hidden");
    Write("/Music/.snd", "hidden");
    // Names that differ only in letter case.
    Write("/TWIN.SND", "first");
    Write("/Twin.snd", "second");
    rig = std::make_unique<Rig>(60200, -1, dir.c_str());
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir + name) << text;
  }
  std::string ReadAll(const char* dos_name) {
    const int handle = rig->m->open_file(FileArea::Data, dos_name);
    if (handle < 0) return "<closed>";
    std::string text;
    char buffer[3];
    long got;
    while ((got = rig->m->read_file(handle, buffer, sizeof buffer)) > 0)
      text.append(buffer, size_t(got));
    EXPECT_EQ(got, 0);
    rig->m->close_file(handle);
    return text;
  }
  test::TempDir temp;
  const std::string& dir = temp.path;
  std::unique_ptr<Rig> rig;
};

TEST_F(MachineFiles, DosNamesFindTheirFiles) {
  struct Case {
    const char* name;
    const char* contents;
  };
  const Case cases[] = {
      {"qvx.hlp", "help"},
      {"QVX.HLP", "help"},
      {"c:qvx.hlp", "help"},
      {"music\\gaudeamu.snd", "tune"},
      {"C:\\Music\\Gaudeamu.Snd", "tune"},
      {"MUSIC/GAUDEAMU.SND", "tune"},
      {"locked.snd", "old"},  // read-only files open for reading
      {"missing.snd", "<closed>"},
      {"folder.snd", "<closed>"},  // a directory is no file
      {"music\\", "<closed>"},
      {"", "<closed>"},
      // An empty name, or one ending in a backslash, with its extension.
      {".snd", "<closed>"},
      {"music\\.snd", "<closed>"},
      {"c:.snd", "<closed>"},
      // The exact name first, then the first of the others in byte order.
      {"Twin.snd", "second"},
      {"twin.snd", "first"},
      {"tWIN.SND", "first"},
  };
  // For "twin.snd" neither host file matches exactly. "TWIN.SND" sorts before "Twin.snd" because
  // the byte for W is lower than that for w, so "first" is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.name), c.contents);
  }
}

TEST_F(MachineFiles, EveryOpenIsLoggedWithThePathTried) {
  ReadAll("Music\\gaudeamu.snd");
  ReadAll("gaudeamu.snd");
  ASSERT_EQ(rig->sink.files.size(), 2u);
  EXPECT_EQ(rig->sink.files[0].name, "Music\\gaudeamu.snd");
  // A successful open reports the path in the spelling found on the host. The failed one below has
  // no such file, so its path keeps the spelling that was asked for.
  EXPECT_EQ(rig->sink.files[0].path, dir + "/Music/GAUDEAMU.SND");
  EXPECT_TRUE(rig->sink.files[0].opened);
  EXPECT_EQ(rig->sink.files[1].path, dir + "/gaudeamu.snd");
  EXPECT_FALSE(rig->sink.files[1].opened);
}

// Opening a device or a pipe can do something by itself (a writer waiting on
// the pipe goes on); such files are refused from their type, unopened.
TEST_F(MachineFiles, DevicesPipesAndSocketsAreRefusedBeforeTheyAreOpened) {
  ASSERT_EQ(mkfifo((dir + "/pipe.snd").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", (dir + "/device.snd").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/socket.snd", dir.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Non-blocking, so that reading an empty watch returns -1 at once instead of hanging the test.
  // The watch must be set before the names are tried, as it reports just what happens after it is
  // added.
  const int watch = inotify_init1(IN_NONBLOCK);
  ASSERT_GE(inotify_add_watch(watch, (dir + "/pipe.snd").c_str(), IN_OPEN), 0);
  char event[sizeof(inotify_event) + NAME_MAX + 1];

  for (const char* name : {"pipe.snd", "DEVICE.SND", "socket.snd"})
    EXPECT_EQ(ReadAll(name), "<closed>") << name;
  ASSERT_EQ(rig->sink.files.size(), 3u);
  for (const auto& f : rig->sink.files) EXPECT_FALSE(f.opened) << f.path;
  EXPECT_LT(read(watch, event, sizeof event), 0) << "the pipe was opened";

  // The watch sees an open when there is one.
  const int reader = open((dir + "/pipe.snd").c_str(), O_RDONLY | O_NONBLOCK);
  // Proves that the silence checked above means something: a real open of the same pipe does show
  // up in the watch.
  EXPECT_GT(read(watch, event, sizeof event), 0);
  close(reader);
  close(watch);
  close(sock);
}

TEST_F(MachineFiles, HandlesAreCheckedAndLimited) {
  Machine& m = *rig->m;
  char byte;
  EXPECT_EQ(m.read_file(-1, &byte, 1), -1);
  EXPECT_EQ(m.read_file(3, &byte, 1), -1);
  std::vector<int> handles;
  for (int handle; (handle = m.open_file(FileArea::Data, "qvx.hlp")) >= 0 && handles.size() < 10;)
    handles.push_back(handle);
  EXPECT_GE(handles.size(), 2u);
  EXPECT_LT(handles.size(), 10u);  // a fixed table
  for (int handle : handles) m.close_file(handle);
  EXPECT_EQ(m.read_file(handles[0], &byte, 1), -1);  // closed
  m.close_file(handles[0]);                          // twice is harmless
  EXPECT_GE(m.open_file(FileArea::Data, "qvx.hlp"), 0);
}

TEST_F(MachineFiles, WritingIsTestedWithoutOpeningAndNothingIsChanged) {
  Machine& m = *rig->m;
  EXPECT_TRUE(m.file_accepts_writing(FileArea::Data, "QVX.HLP"));
  EXPECT_FALSE(m.file_accepts_writing(FileArea::Data, "locked.snd"));
  EXPECT_FALSE(m.file_accepts_writing(FileArea::Data, "missing.snd"));
  EXPECT_FALSE(m.file_accepts_writing(FileArea::Data, "folder.snd"));
  Write("/.pas", "hidden");
  EXPECT_FALSE(m.file_accepts_writing(FileArea::Data, ".pas")) << "an empty name names no file";
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing.snd"));
  EXPECT_EQ(std::filesystem::file_size(dir + "/qvx.hlp"), 4u);
  EXPECT_TRUE(rig->sink.files.empty());
}

TEST_F(MachineFiles, OverlongNamesFailToOpen) {
  const std::string name(5000, 'a');
  EXPECT_EQ(rig->m->open_file(FileArea::Data, name.c_str()), -1);
  EXPECT_FALSE(rig->m->file_accepts_writing(FileArea::Data, name.c_str()));
}

}  // namespace
}  // namespace qx
