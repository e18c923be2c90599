// SPDX-License-Identifier: MIT
// The window's pacing against simulated sound devices whose clocks run fast
// or slow: the whole demonstration for ten minutes of its time, and a plain
// tone through the disturbances a real host meets. The host sleeps on a
// simulated wall clock while the device takes its samples a block at a time
// at its own rate.
#include "platform/hosts/audio_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "platform/machine/host.h"
#include "platform/machine/machine.h"
#include "shell/main_loop.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

constexpr double kSamplesPerMs = AudioPacer::kRate / 1000.0;
constexpr double kFrameMs = 1000.0 / 70;

// A sound device on its own clock: every block of samples it takes lasts
// block / (rate x (1 + rate_error)) of wall time. It plays what is queued;
// a block it cannot fill is an underrun (it plays silence there).
struct SimulatedDevice {
  double rate_error = 0;
  int block = 512;
  bool stopped = false;  // takes nothing any more
  double next_take_ms = 0;
  std::deque<int16_t> queue;
  uint64_t taken = 0;
  std::vector<int16_t> played;
  int underruns = 0;

  double last_take_ms = 0;
  int last_block = 0;  // samples of the stream in the block last taken

  void run_until(double wall_ms) {
    while (!stopped && next_take_ms <= wall_ms) {
      if (queue.size() < size_t(block)) ++underruns;
      last_block = 0;
      for (; last_block < block && !queue.empty(); ++last_block) {
        played.push_back(queue.front());
        queue.pop_front();
        ++taken;
      }
      last_take_ms = next_take_ms;
      next_take_ms += block / rate_per_ms();
    }
  }
  double rate_per_ms() const { return kSamplesPerMs * (1.0 + rate_error); }
  // Where the device is in its stream, between the blocks it takes.
  double playing(double wall_ms) const {
    const double into_block =
        std::min(double(last_block), (wall_ms - last_take_ms) * rate_per_ms());
    return double(taken) - last_block + into_block;
  }
};

// A real-time host's use of the pacer on simulated time: sleeping (in slices
// of at most 10 ms, each overslept by up to 1 ms as a real sleep is) is the
// only thing that moves the wall clock.
struct PacedLoop {
  explicit PacedLoop(double rate_error = 0, int block = 512, bool device_present = true) {
    device.rate_error = rate_error;
    device.block = block;
    pacer.start(wall_ms, device_present);
    if (device_present) {
      device.queue.assign(pacer.cushion_samples(), 0);
      queued_total = pacer.cushion_samples();
    }
  }
  // Rendered samples on their way to the device (none once it is left).
  void give(const int16_t* samples, size_t count) {
    rendered.insert(rendered.end(), samples, samples + count);
    if (pacer.has_device()) {
      device.queue.insert(device.queue.end(), samples, samples + count);
      queued_total += count;
      pacer.queued(count);
    }
    pacer.consumed(wall_ms, device.taken);
  }
  void wait(double virtual_ms, bool hurry) {
    pacer.hurry(hurry);
    for (;;) {
      pacer.consumed(wall_ms, device.taken);
      const double due = pacer.wall_ms_for(virtual_ms, wall_ms);
      if (due - wall_ms < 1.0) break;
      sleep(std::min(due - wall_ms, 10.0) + 0.001 * double(noise() % 1000));
    }
    if (!hurry) record_lag(virtual_ms);
  }
  void sleep(double ms) {
    wall_ms += ms;
    device.run_until(wall_ms);
  }
  // The lag from the virtual clock (where the program goes on from a wait)
  // to the sample the device plays at that moment: the samples queued and not
  // yet played, and the virtual time that the rendering has not caught up.
  void record_lag(double virtual_ms) {
    const double behind = virtual_ms * kSamplesPerMs - double(rendered.size());
    const double lag = (double(queued_total) - device.playing(wall_ms) + behind) / kSamplesPerMs;
    min_lag = std::min(min_lag, lag);
    max_lag = std::max(max_lag, lag);
    if (wall_ms > 20000) {
      const double pace_error = pacer.pace() / (1 + device.rate_error) - 1;
      worst_pace_error = std::max(worst_pace_error, std::fabs(pace_error));
    }
  }
  void forget_lag() { min_lag = 1e9, max_lag = -1e9; }
  // Whether the device played the cushion of silence and then the
  // rendering, every sample in order and nothing else.
  ::testing::AssertionResult played_the_rendering() const {
    const size_t cushion = pacer.cushion_samples();
    const std::vector<int16_t>& played = device.played;
    if (played.size() < cushion) return ::testing::AssertionFailure() << "no cushion played";
    for (size_t i = 0; i < played.size(); ++i) {
      const int16_t want = i < cushion ? 0 : rendered.at(i - cushion);
      if (played[i] != want)
        return ::testing::AssertionFailure()
               << "sample " << i << " of the stream is " << played[i] << ", not " << want;
    }
    return ::testing::AssertionSuccess();
  }
  uint32_t noise() { return seed = seed * 1103515245u + 12345u, seed >> 16; }

  AudioPacer pacer;
  SimulatedDevice device;
  double wall_ms = 0;
  uint64_t queued_total = 0;
  std::vector<int16_t> rendered;
  double min_lag = 1e9, max_lag = -1e9;
  double worst_pace_error = 0;
  uint32_t seed = 1;
};

// The demonstration on the paced loop, as the window runs it.
class LoopHost : public Host {
 public:
  explicit LoopHost(PacedLoop& loop) : loop_(loop) {}
  void on_time(Machine& machine) override { wait(machine); }
  void present(const uint8_t*, const uint8_t*, uint64_t) override {}
  void audio(const int16_t* samples, size_t count) override { loop_.give(samples, count); }
  // While the mixer plays nothing else waits: the sound sets the pace.
  void keep_pace(Machine& machine) override { wait(machine); }

 private:
  void wait(Machine& machine) { loop_.wait(machine.now_ms(), !machine.in_graphics()); }
  PacedLoop& loop_;
};

TEST(SoakAudioPacer, DemoStaysLockedToDevicesThatRunFastOrSlow) {
  struct Case {
    const char* name;
    double rate_error;
    int block;  // samples the device takes at a time
  };
  const Case cases[] = {
      {"-1 %", -0.01, 512},       {"-1000 ppm", -0.001, 512}, {"exact", 0.0, 512},
      {"+1000 ppm", 0.001, 1024}, {"+5 %", 0.05, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PacedLoop loop(c.rate_error, c.block);
    LoopHost host(loop);
    test::ProgramRig rig(test::RigStart::Fresh, {.stop_at_ms = 10 * 60 * 1000, .host = &host});
    EXPECT_THROW(RunProgram(rig.q()), RecordingLimit);
    loop.device.run_until(loop.wall_ms);

    EXPECT_EQ(loop.device.underruns, 0);
    EXPECT_GE(loop.min_lag, AudioPacer::kMinLagMs);
    EXPECT_LE(loop.max_lag, AudioPacer::kMaxLagMs);
    // Ten minutes of the demonstration take ten minutes of the device's
    // time, and the pace stays on the device's rate.
    EXPECT_NEAR(loop.wall_ms * (1 + c.rate_error), 600000.0, 100.0);
    EXPECT_LT(loop.worst_pace_error, 0.001);
    // Nothing inserted, nothing dropped: the device played what was rendered.
    EXPECT_TRUE(loop.played_the_rendering());
    EXPECT_GT(loop.device.played.size(), size_t(590) * AudioPacer::kRate);
  }
}

// A program that makes a tone or silence, a frame at a time.
struct ToneProgram {
  PacedLoop& loop;
  double virtual_ms = 0;
  double phase = 0;
  void run(double ms, bool sounding, bool hurry = false) {
    for (const double end = virtual_ms + ms; virtual_ms < end - 1e-9;) {
      const double next = std::min(end, virtual_ms + kFrameMs);
      const auto count =
          size_t(std::floor(next * kSamplesPerMs) - std::floor(virtual_ms * kSamplesPerMs));
      std::vector<int16_t> samples(count, 0);
      for (int16_t& s : samples) {
        phase += 2 * M_PI * 440 / AudioPacer::kRate;
        if (sounding) s = int16_t(8000 * std::sin(phase));
      }
      loop.give(samples.data(), samples.size());
      virtual_ms = next;
      loop.wait(virtual_ms, hurry);
    }
  }
};

TEST(AudioPacerTest, HostHeldUpGoesOnFromWhereItIsWithoutRushing) {
  PacedLoop loop;
  ToneProgram program{loop};
  program.run(3000, true);
  const double held_at_ms = program.virtual_ms;
  loop.sleep(300);  // the host did not run: the device ran dry
  const int underruns = loop.device.underruns;
  EXPECT_GT(underruns, 0);
  program.run(100, true);
  loop.forget_lag();
  const double resumed_ms = loop.wall_ms;
  program.run(3000, true);
  // Refilling the lag is all the catching up there is.
  const double wall_taken = loop.wall_ms - resumed_ms;
  EXPECT_NEAR(program.virtual_ms - held_at_ms - 100, wall_taken, AudioPacer::kLagMs + 15);
  EXPECT_EQ(loop.device.underruns, underruns);
  EXPECT_GE(loop.min_lag, AudioPacer::kMinLagMs);
  EXPECT_LE(loop.max_lag, AudioPacer::kMaxLagMs);
}

TEST(AudioPacerTest, DeviceThatStopsTakingSoundIsLeftAndTheClockGoesOn) {
  PacedLoop loop;
  ToneProgram program{loop};
  program.run(2000, true);
  loop.device.stopped = true;
  const size_t waiting = loop.device.queue.size();
  const double stopped_ms = loop.wall_ms;
  program.run(5000, true);
  EXPECT_FALSE(loop.pacer.has_device());
  EXPECT_NEAR(loop.wall_ms - stopped_ms, 5000, 50);
  // Nothing piles up for it beyond what it held when it stopped taking.
  EXPECT_LE(loop.device.queue.size(),
            waiting + size_t((AudioPacer::kDeadMs + kFrameMs) * kSamplesPerMs));
}

TEST(AudioPacerTest, HurryingWaitsForNothingAndTheFirstWaitAfterItRestoresTheLag) {
  PacedLoop loop;
  ToneProgram program{loop};
  program.run(15, true, true);  // a click
  program.run(100, false, true);
  EXPECT_LT(loop.wall_ms, 1);  // no waiting before there is anything to watch
  program.run(kFrameMs, false);
  EXPECT_NEAR(loop.wall_ms, 115 + kFrameMs, 2);  // the clock goes on from the start
  loop.forget_lag();
  program.run(5000, true);
  EXPECT_EQ(loop.device.underruns, 0);
  EXPECT_GE(loop.min_lag, AudioPacer::kMinLagMs);
  EXPECT_LE(loop.max_lag, AudioPacer::kMaxLagMs);
  EXPECT_TRUE(loop.played_the_rendering());
}

TEST(AudioPacerTest, WithoutDeviceTheClockFollowsTheWallAndGoesOnAfterAHoldUp) {
  PacedLoop loop(0, 512, false);
  ToneProgram program{loop};
  program.run(110, false, true);  // before there is anything to watch
  EXPECT_LT(loop.wall_ms, 1);
  program.run(2000, false);
  EXPECT_NEAR(loop.wall_ms, 2110, 2);
  loop.sleep(1000);  // held up: two seconds later the program is two seconds on
  program.run(2000, false);
  EXPECT_NEAR(loop.wall_ms, 5110, kFrameMs);
}

}  // namespace
}  // namespace qx
