// SPDX-License-Identifier: MIT
// A whole round with the work the machine saves: a frame is composed only
// where the rows shown were drawn on, writes that change nothing are no
// change, and the mixer's time passes at once when nobody listens. What the
// monitor shows, the state and the log stay what they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/headless_host.h"
#include "platform/machine/machine.h"
#include "tests/support/demo_run.h"
#include "tests/support/program_rig.h"
#include "tests/support/temp_dir.h"
#include "tools/quavex_record/recorder.h"

namespace qx {
namespace {

// At every display frame, the last picture the host was given must be what
// the monitor shows (the whole frame composed afresh), and no picture is
// given twice in a row.
class WatchingHost : public HeadlessHost {
 public:
  bool wants_frames() const override { return true; }
  void present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) override {
    if (presented_ > 0 && std::memcmp(shown_, indices, sizeof shown_) == 0 &&
        std::memcmp(palette_, palette16, sizeof palette_) == 0)
      ++repeated_;
    std::memcpy(shown_, indices, sizeof shown_);
    std::memcpy(palette_, palette16, sizeof palette_);
    ++presented_;
    HeadlessHost::present(indices, palette16, frame);
  }
  void on_time(Machine& machine) override {
    HeadlessHost::on_time(machine);
    if (presented_ == 0 || machine.frame_index() == checked_frame_) return;
    checked_frame_ = machine.frame_index();
    ++checked_;
    machine.compose_frame(monitor_);
    bool same = std::memcmp(monitor_, shown_, sizeof shown_) == 0;
    for (int i = 0; i < 16; ++i) same = same && machine.palette_register(i) == palette_[i];
    if (!same) ++stale_;
  }

  int presented_ = 0, repeated_ = 0, checked_ = 0, stale_ = 0;

 private:
  uint8_t shown_[kScreenWidth * kScreenHeight] = {};
  uint8_t monitor_[kScreenWidth * kScreenHeight] = {};
  uint8_t palette_[16] = {};
  uint64_t checked_frame_ = ~0ull;
};

TEST(RoundWork, EveryFrameShownIsTheMonitorsPictureAndNoneIsShownTwice) {
  auto host = std::make_unique<WatchingHost>();
  test::ProgramRig rig(test::RigStart::Fresh, {.host = host.get()});
  EXPECT_TRUE(rig.run_rounds(1));
  EXPECT_GT(host->checked_, 3000);  // frames a round waits through (a long Accord passes many)
  EXPECT_GT(host->presented_, 1000);
  EXPECT_EQ(host->stale_, 0);
  EXPECT_EQ(host->repeated_, 0);
}

TEST(RoundWork, ARoundNobodyListensToIsTheRoundThatIsHeard) {
  // Heard, the mixer's loop writes every slot; unheard, its time passes at
  // once. The program cannot tell: the same state, log and pictures.
  test::TempDir dir;
  RecordOptions unheard = test::DemoIn(QX_DATA_DIR);
  unheard.frames_dir = dir / "unheard";
  RecordOptions heard = unheard;
  heard.wav_file = dir / "round.wav";
  heard.frames_dir = dir / "heard";
  const RecordResult a = Record(unheard), b = Record(heard);
  EXPECT_EQ(a.exit_code, 0);
  EXPECT_EQ(a.state, b.state);
  EXPECT_EQ(a.log_lines, b.log_lines);
  EXPECT_GT(a.log_lines.size(), 500u);
  EXPECT_GT(a.frames_presented, 1000u);
  ASSERT_EQ(a.frames_presented, b.frames_presented);
  for (const auto& file : std::filesystem::directory_iterator(unheard.frames_dir)) {
    const std::string name = file.path().filename().string();
    ASSERT_EQ(test::ReadBytes(file.path().string()), test::ReadBytes(heard.frames_dir + "/" + name))
        << name;
  }
}

}  // namespace
}  // namespace qx
