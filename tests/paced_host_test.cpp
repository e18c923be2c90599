// SPDX-License-Identifier: MIT
// What the window and the page share as hosts held to wall time, on a world
// of their own whose wall clock only sleeping moves: the picture kept and
// drawn where it changed, the wait in slices, the keys.
#include "platform/hosts/paced_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/headless_host.h"
#include "platform/hosts/shown_picture.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_events.h"
#include "platform/sdl/sdl_host.h"
#include "shell/main_loop.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

constexpr int kPixels = kScreenWidth * kScreenHeight;

// ---- the picture --------------------------------------------------------------

struct Picture {
  std::vector<uint8_t> indices = std::vector<uint8_t>(kPixels, 0);
  uint8_t palette[16] = {};
  void row(int y, uint8_t colour) {
    std::fill(indices.begin() + y * kScreenWidth, indices.begin() + (y + 1) * kScreenWidth, colour);
  }
};

std::vector<int> RowsOf(const ShownPicture::Update& update) {
  std::vector<int> rows;
  for (int y = 0; y < kScreenHeight; ++y)
    if (update.rows[y]) rows.push_back(y);
  return rows;
}

std::vector<int> AllRows() {
  std::vector<int> rows;
  for (int y = 0; y < kScreenHeight; ++y) rows.push_back(y);
  return rows;
}

TEST(ShownPicture, DrawsTheRowsThatChangedAndAllOfThemWhereAPaletteChangeShows) {
  ShownPicture shown;
  Picture p;
  p.row(10, 3);  // colour 3 in use, colour 9 not
  EXPECT_FALSE(shown.due());
  struct Step {
    const char* what;
    void (*change)(Picture&, ShownPicture&);
    bool whole, looks_new;
    std::vector<int> rows;  // empty: none; {-1}: all
  };
  const Step steps[] = {
      {"the first picture: whole", [](Picture&, ShownPicture&) {}, true, true, {-1}},
      {"the same again: nothing", [](Picture&, ShownPicture&) {}, false, false, {}},
      {"two rows drawn on",
       [](Picture& q, ShownPicture&) { q.row(20, 1), q.row(300, 2); },
       false,
       true,
       {20, 300}},
      {"a register in use",
       [](Picture& q, ShownPicture&) { q.palette[3] = 0x3F; },
       false,
       true,
       {-1}},
      {"a register no pixel uses",
       [](Picture& q, ShownPicture&) { q.palette[9] = 0x3F; },
       false,
       false,
       {}},
      {"asked for afresh", [](Picture&, ShownPicture& s) { s.redraw_all(); }, true, false, {-1}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(p, shown);
    shown.give(p.indices.data(), p.palette);
    ASSERT_TRUE(shown.due());
    ShownPicture::Update update;
    shown.update(update);
    EXPECT_FALSE(shown.due());
    EXPECT_EQ(update.whole, step.whole);
    EXPECT_EQ(update.looks_new, step.looks_new);
    const std::vector<int> rows = step.rows == std::vector<int>{-1} ? AllRows() : step.rows;
    EXPECT_EQ(RowsOf(update), rows);
    if (!rows.empty()) {
      EXPECT_EQ(update.first, rows.front());
      EXPECT_EQ(update.end, rows.back() + 1);
    } else {
      EXPECT_GE(update.first, update.end);
    }
  }
}

TEST(ShownPicture, DrawsTheRowsTheMachineSaysChangedAndGathersThemUntilDrawn) {
  // The machine's own picture, kept as it is between presents, with the rows
  // it says changed: those are drawn, nothing is compared (a row changed
  // behind its back shows only when flagged), and rows given twice before a
  // draw are all drawn once. A picture given whole after them is drawn whole.
  ShownPicture shown;
  Picture p;
  bool flags[kScreenHeight] = {};
  const auto give = [&](std::vector<int> rows) {
    std::fill(flags, flags + kScreenHeight, false);
    for (int y : rows) flags[y] = true;
    shown.give_rows(p.indices.data(), p.palette, flags);
  };
  ShownPicture::Update update;
  give({});
  shown.update(update);
  EXPECT_TRUE(update.whole);  // the first picture
  p.row(20, 1), p.row(40, 2), p.row(300, 3);
  give({20});
  give({300});
  EXPECT_EQ(shown.indices(), p.indices.data());
  shown.update(update);
  EXPECT_FALSE(update.whole);
  EXPECT_TRUE(update.looks_new);
  EXPECT_EQ(RowsOf(update), (std::vector<int>{20, 300}));
  give({});
  shown.update(update);
  EXPECT_FALSE(update.looks_new);
  EXPECT_TRUE(RowsOf(update).empty());
  shown.give(p.indices.data(), p.palette);
  shown.update(update);
  EXPECT_TRUE(update.whole);
  EXPECT_EQ(RowsOf(update), AllRows());
}

// ---- the host ------------------------------------------------------------------

constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr double kFrameMs = 1000.0 / Machine::kFramesPerSecond;

// What a picture shows: each pixel's colour through the palette.
uint64_t PictureHash(const uint8_t* indices, const uint8_t* palette16) {
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (int i = 0; i < kPixels; ++i) hash = (hash ^ palette16[indices[i] & 15]) * 1099511628211ull;
  return hash;
}

// A host whose wall clock moves only when it sleeps. With a "device" that
// reports nothing, the clock is held to the device's nominal rate; without
// one, to the wall clock. It notes what the shared part asks of it.
class WorldHost : public PacedHost {
 public:
  static constexpr double kMaxSleepMs = 10;
  static constexpr double kRefreshMs = 1000.0 / 60;
  static constexpr double kStartMs = 1000;  // the wall clock when the clock starts
  WorldHost(bool device, const Timing& timing) : PacedHost(timing) {
    start(wall, device);
    set_refresh_ms(kRefreshMs);
  }
  struct Input {
    uint8_t scan;
    bool released;
  };
  struct Draw {
    double wall;
    uint8_t pixel;  // the picture's first pixel
    uint64_t hash;  // of what the whole picture shows
  };
  double wall = kStartMs;
  const Machine* machine = nullptr;
  std::vector<double> sleeps;
  // How far the clock stood ahead of the wall clock at each sleep.
  std::vector<double> leads_at_sleeps;
  std::vector<double> draws;  // wall times
  std::vector<Draw> pictures_drawn;
  std::vector<Input> inputs;  // taken at the next slice that takes input
  bool lose_focus = false;
  int slices_without_input = 0;

  double lead() const { return machine->now_ms() - (wall - kStartMs); }

 private:
  double wall_ms() override { return wall; }
  void sleep_ms(uint32_t ms) override {
    sleeps.push_back(ms), leads_at_sleeps.push_back(lead());
    wall += ms;
  }
  void between_slices(Machine& m, bool take_input, double) override {
    if (!take_input) {
      ++slices_without_input;
      return;
    }
    for (const Input& input : inputs) key(m, input.scan, input.released);
    inputs.clear();
    if (lose_focus) focus_lost(m), lose_focus = false;
  }
  void report_sound(double) override {}
  void queue_sound(const int16_t*, size_t) override {}
  void draw(const ShownPicture::Update& update, double) override {
    draws.push_back(wall);
    if (update.looks_new)
      pictures_drawn.push_back(
          {wall, picture().indices()[0], PictureHash(picture().indices(), picture().palette())});
  }
};

constexpr PacedHost::Timing kEveryWait{WorldHost::kMaxSleepMs, kNever};

struct HostRig {
  explicit HostRig(bool device = false, const PacedHost::Timing& timing = kEveryWait,
                   bool graphics = true)
      : host(device, timing) {
    machine = std::make_unique<Machine>(MachineConfig{}, host, events);
    host.machine = machine.get();
    if (graphics) machine->init_graph();  // something to watch: the clock waits
    machine->install_keyboard_hook(Hook, this);
  }
  static void Hook(void* self) {
    auto* rig = static_cast<HostRig*>(self);
    rig->hooked.push_back(rig->machine->in_port60());
  }
  WorldHost host;
  MachineEvents events;
  std::unique_ptr<Machine> machine;
  std::vector<uint8_t> hooked;
};

TEST(PacedHost, AWaitSleepsInSlicesUntilTheWallClockReachesTheVirtualTime) {
  HostRig rig;
  const double start = rig.host.wall - rig.machine->now_ms();
  rig.machine->pause_ms(1000);
  EXPECT_NEAR(rig.host.wall - start, 1000, 1.0);
  ASSERT_FALSE(rig.host.sleeps.empty());
  for (const double ms : rig.host.sleeps) EXPECT_LE(ms, WorldHost::kMaxSleepMs);
}

TEST(PacedHost, NewPicturesAreDrawnAtMostOnceADisplayRefresh) {
  HostRig rig;
  for (int frame = 0; frame < 40; ++frame) {  // every 70 Hz frame a new picture
    rig.machine->put_pixel(0, frame, uint8_t(1 + frame % 15));
    rig.machine->wait_retrace();
  }
  // 40 frames of 14.3 ms: some 34 refreshes of 16.7 ms.
  EXPECT_GE(rig.host.draws.size(), 30u);
  for (size_t i = 1; i < rig.host.draws.size(); ++i)
    EXPECT_GE(rig.host.draws[i] - rig.host.draws[i - 1], WorldHost::kRefreshMs * 0.9);
}

// A host whose clock may run ahead between its sleeps, as the window's does:
// by up to 10 ms where the program goes on from a wait, 100 ms inside a long
// pause. Its sleeps are whole, so that each is a wake-up.
constexpr PacedHost::Timing kRunsAhead{1000, kNever, AudioPacer::kLagMs, 10, 100};

TEST(PacedHost, AWaitSleepsOnlyOnceTheClockIsFurtherAheadThanTheHostAllows) {
  struct Case {
    const char* what;
    const PacedHost::Timing& timing;
    uint32_t pause_ms;  // each wait
    int waits;
    double ahead_after;     // the clock is ahead by less than this after each wait
    double lead_at_sleeps;  // each sleep begins with the clock at least this far ahead
    size_t most_sleeps;
  };
  const PacedHost::Timing every_wait{1000, kNever};
  const Case cases[] = {
      {"short waits, a sleep at each and at each frame inside one", every_wait, 3, 300, 1, 1,
       300 + 64},
      {"short waits, the clock ahead by up to 10 ms", kRunsAhead, 3, 300, 10, 10, 90},
      {"a long pause, a sleep at each frame and at its end", every_wait, 1000, 1, 1, 1, 71},
      {"a long pause, the clock ahead by up to 100 ms inside it", kRunsAhead, 1000, 1, 10, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostRig rig(false, c.timing);
    rig.machine->pause_ms(20);  // the first picture (black) is drawn
    rig.host.sleeps.clear(), rig.host.leads_at_sleeps.clear();
    for (int i = 0; i < c.waits; ++i) {
      rig.machine->pause_ms(c.pause_ms);
      ASSERT_LT(rig.host.lead(), c.ahead_after) << "after wait " << i;
      ASSERT_GT(rig.host.lead(), -1.0) << "after wait " << i;  // not behind either
    }
    EXPECT_LE(rig.host.sleeps.size(), c.most_sleeps);
    for (const double lead : rig.host.leads_at_sleeps) {
      EXPECT_GE(lead, c.lead_at_sleeps);
      EXPECT_LT(lead, 100 + kFrameMs);
    }
  }
}

// However far ahead the clock may run, a picture that changed is drawn when
// the first frame that shows it is due, never before, and shows what was
// drawn: the window shows at each moment what the recording shows at the
// same time of the clock.
TEST(PacedHost, APictureIsDrawnWhenItsFrameIsDueWhileTheClockRunsAhead) {
  HostRig rig(false, kRunsAhead);
  Machine& m = *rig.machine;
  struct Shown {
    double due;
    uint8_t colour;
  };
  std::vector<Shown> expected;
  // Something drawn, then waits of all lengths before the next drawing: a
  // drawing that no frame begins after before the next one is never shown.
  const uint32_t pauses[] = {3, 3, 40, 7, 50, 20, 200, 1000, 30, 5, 60, 3, 3, 3, 3, 3, 40};
  uint8_t colour = 0;
  for (const uint32_t pause : pauses) {
    colour = uint8_t(colour % 15 + 1);
    m.put_pixel(0, 0, colour);
    const uint64_t frame = m.frame_index() + 1;  // the first that can show it
    m.pause_ms(pause);
    if (m.frame_index() >= frame)
      expected.push_back({WorldHost::kStartMs + double(frame) * kFrameMs, colour});
  }
  const std::vector<WorldHost::Draw>& drawn = rig.host.pictures_drawn;
  ASSERT_EQ(drawn.size(), expected.size());
  for (size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(i));
    EXPECT_EQ(drawn[i].pixel, expected[i].colour);
    EXPECT_GE(drawn[i].wall, expected[i].due);
    // At once, or, a display refresh after the picture before it, while
    // its frame is still the clock's.
    const bool held = i > 0 && expected[i].due - drawn[i - 1].wall < WorldHost::kRefreshMs;
    EXPECT_LT(drawn[i].wall, expected[i].due + (held ? kFrameMs : 1.0));
  }
}

// Before graphics open the clock does not wait (the start click and the
// calibration); the first wait after it catches the clock up, and the
// picture there is drawn at once, so the window is not black meanwhile.
TEST(PacedHost, TheFirstPictureAfterAHurriedStartIsDrawnAtOnce) {
  HostRig rig(false, kRunsAhead, false);
  rig.machine->pause_ms(115);
  EXPECT_EQ(rig.host.wall, WorldHost::kStartMs);
  rig.machine->init_graph();
  rig.machine->put_pixel(0, 0, 7);
  rig.machine->pause_ms(20);
  ASSERT_EQ(rig.host.pictures_drawn.size(), 1u);
  EXPECT_EQ(rig.host.pictures_drawn[0].wall, WorldHost::kStartMs);
  EXPECT_NEAR(rig.host.wall, WorldHost::kStartMs + 135, 10);
}

// The demonstration in the window's timing, its clock running ahead between
// sleeps: whenever the window draws, it shows what the recording shows at
// the time of the clock that the wall clock stands at, and every picture the
// recording shows for longer than a display refresh is drawn.
TEST(PacedHost, TheWindowShowsWhatTheRecordingShowsAtTheSameTime) {
  constexpr int64_t kRunMs = 30000;
  constexpr double kStartMs = 200;  // the start click and the calibration are over
  struct Recorded {
    double at_ms;
    uint64_t hash;
  };
  std::vector<Recorded> recorded;
  {
    test::ProgramRig rig(test::RigStart::Fresh, {.stop_at_ms = kRunMs});
    rig.host.on_frame(
        [](void* to, const uint8_t* indices, const uint8_t* palette16, uint64_t frame) {
          auto& pictures = *static_cast<std::vector<Recorded>*>(to);
          const uint64_t hash = PictureHash(indices, palette16);
          // A change of palette registers that no pixel uses shows nothing.
          if (pictures.empty() || pictures.back().hash != hash)
            pictures.push_back({double(frame) * kFrameMs, hash});
        },
        &recorded);
    EXPECT_THROW(RunProgram(rig.q()), RecordingLimit);
  }
  ASSERT_GT(recorded.size(), 100u);
  WorldHost window(false, SdlHost::kTiming);
  {
    test::ProgramRig rig(test::RigStart::Fresh, {.stop_at_ms = kRunMs, .host = &window});
    window.machine = &rig.m();
    EXPECT_THROW(RunProgram(rig.q()), RecordingLimit);
  }
  // The recording's picture at a time of the clock: the last one shown by then.
  const auto at = [&recorded](double ms) {
    size_t i = 0;
    while (i + 1 < recorded.size() && recorded[i + 1].at_ms <= ms) ++i;
    return i;
  };
  std::vector<bool> drawn(recorded.size(), false);
  for (const WorldHost::Draw& draw : window.pictures_drawn) {
    const double clock_ms = draw.wall - WorldHost::kStartMs;
    // Through the start the clock does not wait, and what shows at its end
    // is drawn at once.
    if (clock_ms < kStartMs) continue;
    const size_t i = at(clock_ms);
    EXPECT_EQ(draw.hash, recorded[i].hash) << "drawn at " << clock_ms << " ms";
    drawn[i] = true;
  }
  for (size_t i = 0; i + 1 < recorded.size(); ++i) {
    if (recorded[i].at_ms >= kStartMs &&
        recorded[i + 1].at_ms - recorded[i].at_ms > WorldHost::kRefreshMs) {
      EXPECT_TRUE(drawn[i]) << "the picture shown from " << recorded[i].at_ms << " ms";
    }
  }
}

TEST(PacedHost, KeysArriveWithTheReleaseBitAndFocusLossLetsHeldKeysGo) {
  HostRig rig;
  rig.host.inputs = {{30, false}, {0, false}, {30, true}, {72, false}};  // 0: no PC key
  rig.machine->pause_ms(1);
  EXPECT_EQ(rig.hooked, (std::vector<uint8_t>{30, 30 | scan::kReleaseBit, 72}));
  rig.host.lose_focus = true;
  rig.machine->pause_ms(1);
  EXPECT_EQ(rig.hooked.back(), 72 | scan::kReleaseBit);
  EXPECT_FALSE(rig.machine->physically_down(72));
}

// In a speaker loop (interrupts off) no wait comes: the machine asks the host
// to keep the pace after each stretch of its sound, and keys and pictures wait
// for the loop's end, as on the real machine.
TEST(PacedHost, ASpeakerLoopIsPacedByItsSoundWithoutKeysOrPictures) {
  HostRig rig(true);
  rig.machine->pause_ms(1);
  const size_t draws = rig.host.draws.size();
  const double wall_before = rig.host.wall, virtual_before = rig.machine->now_ms();
  rig.machine->put_pixel(5, 5, 7);
  rig.host.inputs = {{30, false}};
  rig.machine->disable_interrupts();
  uint8_t values[1020];
  for (int i = 0; i < 1020; ++i) values[i] = i % 2 ? 0x4A : 0x48;
  while (rig.machine->now_ms() < virtual_before + 500) rig.machine->speaker_slots(values, 1020);
  EXPECT_GT(rig.host.slices_without_input, 0);
  EXPECT_NEAR(rig.host.wall - wall_before, rig.machine->now_ms() - virtual_before, 20.0);
  EXPECT_EQ(rig.host.draws.size(), draws);
  EXPECT_TRUE(rig.hooked.empty());
  rig.machine->enable_interrupts();
  EXPECT_EQ(rig.hooked, (std::vector<uint8_t>{30}));
  EXPECT_EQ(rig.host.draws.size(), draws + 1);
}

// A world that moves only while its host sleeps (a browser's) gets its turn
// this often even from a program that runs behind the clock; a window's
// world moves on its own, and a program behind does not sleep.
TEST(PacedHost, AProgramBehindTheClockSleepsAsOftenAsItsWorldAsks) {
  struct Case {
    double yield_every_ms;
    std::vector<double> sleeps;  // after falling behind, then 10 ms, then 31 ms more
  };
  const Case cases[] = {{30, {0, 0}}, {kNever, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yield_every_ms);
    HostRig rig(true, {WorldHost::kMaxSleepMs, c.yield_every_ms});
    rig.machine->pause_ms(1);
    rig.host.sleeps.clear();
    rig.host.wall += 500;  // the program was held up
    for (const double step : {0.0, 10.0, 31.0}) {
      rig.host.wall += step;
      rig.machine->pause_ms(1);
    }
    EXPECT_EQ(rig.host.sleeps, c.sleeps);
  }
}

}  // namespace
}  // namespace qx
