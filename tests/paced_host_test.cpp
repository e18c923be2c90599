// SPDX-License-Identifier: MIT
// What the window and the page share as hosts held to wall time, on a world
// of their own whose wall clock only sleeping moves: the picture kept and
// drawn where it changed, the wait in slices, the keys.
#include "platform/hosts/paced_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/hosts/shown_picture.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_events.h"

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

// A host whose wall clock moves only when it sleeps. With a "device" that
// reports nothing, the clock is held to the device's nominal rate; without
// one, to the wall clock. It notes what the shared part asks of it.
class WorldHost : public PacedHost {
 public:
  static constexpr double kMaxSleepMs = 10;
  static constexpr double kRefreshMs = 1000.0 / 60;
  WorldHost(bool device, double yield_every_ms) : PacedHost({kMaxSleepMs, yield_every_ms}) {
    start(wall, device);
    set_refresh_ms(kRefreshMs);
  }
  struct Input {
    uint8_t scan;
    bool released;
  };
  double wall = 1000;
  std::vector<double> sleeps;
  std::vector<double> draws;  // wall times
  std::vector<Input> inputs;  // taken at the next slice that takes input
  bool lose_focus = false;
  int slices_without_input = 0;

 private:
  double wall_ms() override { return wall; }
  void sleep_ms(uint32_t ms) override { sleeps.push_back(ms), wall += ms; }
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
  void draw(const ShownPicture::Update&, double) override { draws.push_back(wall); }
};

struct HostRig {
  explicit HostRig(bool device = false, double yield_every_ms = kNever)
      : host(device, yield_every_ms) {
    machine = std::make_unique<Machine>(MachineConfig{}, host, events);
    machine->init_graph();  // something to watch: the clock waits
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
    HostRig rig(true, c.yield_every_ms);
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
