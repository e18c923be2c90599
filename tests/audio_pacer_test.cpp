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
#include <limits>
#include <vector>

#include "platform/hosts/paced_host.h"
#include "platform/machine/host.h"
#include "platform/machine/machine.h"
#include "platform/sdl/sdl_host.h"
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

// What a simulated device got and how far behind the clock it played.
struct Playback {
  SimulatedDevice device;
  uint64_t queued_total = 0;
  std::vector<int16_t> rendered;
  double min_lag = 1e9, max_lag = -1e9;

  Playback(double rate_error, int block) {
    device.rate_error = rate_error;
    device.block = block;
  }
  void lay_cushion(size_t samples) {
    device.queue.assign(samples, 0);
    queued_total = samples;
  }
  void give(const int16_t* samples, size_t count, bool to_device) {
    rendered.insert(rendered.end(), samples, samples + count);
    if (!to_device) return;
    device.queue.insert(device.queue.end(), samples, samples + count);
    queued_total += count;
  }
  // The lag from the virtual clock (where the program goes on from a wait)
  // to the sample the device plays at that moment: the samples queued and not
  // yet played, and the virtual time that the rendering has not caught up.
  void record_lag(double virtual_ms, double wall_ms) {
    const double behind = virtual_ms * kSamplesPerMs - double(rendered.size());
    const double lag = (double(queued_total) - device.playing(wall_ms) + behind) / kSamplesPerMs;
    min_lag = std::min(min_lag, lag);
    max_lag = std::max(max_lag, lag);
  }
  void forget_lag() { min_lag = 1e9, max_lag = -1e9; }
  // Whether the device played the cushion of silence and then the
  // rendering, every sample in order and nothing else.
  ::testing::AssertionResult played_the_rendering(size_t cushion) const {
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
};

// Sleeping on simulated time: each sleep is overslept by up to 1 ms, as a
// real one is.
struct SimulatedWall {
  double ms = 0;
  uint32_t seed = 1;
  void sleep(double slice, SimulatedDevice& device) {
    seed = seed * 1103515245u + 12345u;
    ms += slice + 0.001 * double((seed >> 16) % 1000);
    device.run_until(ms);
  }
};

// A real-time host's use of the pacer on simulated time: sleeping (in slices
// of at most 10 ms) is the only thing that moves the wall clock.
struct PacedLoop {
  explicit PacedLoop(double rate_error = 0, int block = 512, bool device_present = true)
      : playback(rate_error, block) {
    pacer.start(wall_ms, device_present);
    if (device_present) playback.lay_cushion(pacer.cushion_samples());
  }
  // Rendered samples on their way to the device (none once it is left).
  void give(const int16_t* samples, size_t count) {
    playback.give(samples, count, pacer.has_device());
    if (pacer.has_device()) pacer.queued(count);
    pacer.consumed(wall_ms, device.taken);
  }
  void wait(double virtual_ms, bool hurry) {
    pacer.hurry(hurry);
    for (;;) {
      pacer.consumed(wall_ms, device.taken);
      const double due = pacer.wall_ms_for(virtual_ms, wall_ms);
      if (due - wall_ms < 1.0) break;
      sleep(std::min(due - wall_ms, 10.0));
    }
    if (!hurry) playback.record_lag(virtual_ms, wall_ms);
  }
  void sleep(double ms) {
    wall.sleep(ms, device);
    wall_ms = wall.ms;
  }
  void forget_lag() { playback.forget_lag(); }
  ::testing::AssertionResult played_the_rendering() const {
    return playback.played_the_rendering(pacer.cushion_samples());
  }

  AudioPacer pacer;
  Playback playback;
  SimulatedDevice& device = playback.device;
  SimulatedWall wall;
  double wall_ms = 0;
};

// The hosts' own waits (PacedHost, with a host's timing) on the simulated
// device and wall clock.
class DeviceHost : public PacedHost {
 public:
  DeviceHost(const Timing& timing, double rate_error, int block)
      : PacedHost(timing), playback(rate_error, block) {
    start(wall.ms, true);
    playback.lay_cushion(pacer().cushion_samples());
    set_refresh_ms(1000.0 / 60);
  }
  size_t cushion_samples() { return pacer().cushion_samples(); }
  double pace() { return pacer().pace(); }

  Playback playback;
  SimulatedWall wall;

 private:
  double wall_ms() override { return wall.ms; }
  void sleep_ms(uint32_t ms) override { wall.sleep(ms, playback.device); }
  void between_slices(Machine&, bool, double) override {}
  void report_sound(double wall_ms) override { pacer().consumed(wall_ms, playback.device.taken); }
  void queue_sound(const int16_t* samples, size_t count) override {
    playback.give(samples, count, true);
  }
  void draw(const ShownPicture::Update&, double) override {}
};

// The demonstration on a DeviceHost, noting the lag wherever the program goes
// on from a wait, and the pace.
class LagWatch : public Host {
 public:
  explicit LagWatch(DeviceHost& host) : host_(host) {}
  void on_time(Machine& machine) override {
    host_.on_time(machine);
    note(machine);
  }
  void keep_pace(Machine& machine) override { host_.keep_pace(machine); }
  void present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) override {
    host_.present(indices, palette16, frame);
  }
  void present_rows(const uint8_t* indices, const uint8_t* palette16, uint64_t frame,
                    const bool* rows_changed) override {
    host_.present_rows(indices, palette16, frame, rows_changed);
  }
  void audio(const int16_t* samples, size_t count) override { host_.audio(samples, count); }
  bool wants_audio() const override { return host_.wants_audio(); }

  double worst_pace_error = 0;

 private:
  void note(const Machine& machine) {
    if (!machine.in_graphics()) return;    // hurrying through the start
    if (!machine.wait_ends_now()) return;  // the program does not go on here
    host_.playback.record_lag(machine.now_ms(), host_.wall.ms);
    if (host_.wall.ms > 20000) {
      const double pace_error = host_.pace() / (1 + host_.playback.device.rate_error) - 1;
      worst_pace_error = std::max(worst_pace_error, std::fabs(pace_error));
    }
  }
  DeviceHost& host_;
};

TEST(SoakAudioPacer, DemoStaysLockedToDevicesThatRunFastOrSlow) {
  // A host that sleeps at every wait with the pacer's lag, and the window,
  // whose clock runs ahead between its sleeps, with its device's block.
  const PacedHost::Timing every_wait{10, std::numeric_limits<double>::infinity()};
  struct Case {
    const char* name;
    const PacedHost::Timing& timing;
    double rate_error;
    int block;  // samples the device takes at a time
    // The window reports its device's place at fewer and larger steps.
    double pace_error;
  };
  const Case cases[] = {
      {"every wait, -1 %", every_wait, -0.01, 512, 0.001},
      {"every wait, +5 %", every_wait, 0.05, 512, 0.001},
      {"window, -1 %", SdlHost::kTiming, -0.01, 1024, 0.003},
      {"window, -1000 ppm", SdlHost::kTiming, -0.001, 1024, 0.003},
      {"window, exact", SdlHost::kTiming, 0.0, 1024, 0.003},
      {"window, +1000 ppm", SdlHost::kTiming, 0.001, 1024, 0.003},
      {"window, +5 %", SdlHost::kTiming, 0.05, 1024, 0.003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceHost host(c.timing, c.rate_error, c.block);
    LagWatch watch(host);
    test::ProgramRig rig(test::RigStart::Fresh, {.stop_at_ms = 10 * 60 * 1000, .host = &watch});
    EXPECT_THROW(RunProgram(rig.q()), RecordingLimit);
    Playback& playback = host.playback;
    playback.device.run_until(host.wall.ms);

    EXPECT_EQ(playback.device.underruns, 0);
    EXPECT_GE(playback.min_lag, AudioPacer::kMinLagMs);
    EXPECT_LE(playback.max_lag, AudioPacer::kMaxLagMs);
    // Ten minutes of the demonstration take ten minutes of the device's
    // time, and the pace stays on the device's rate.
    EXPECT_NEAR(host.wall.ms * (1 + c.rate_error), 600000.0, 100.0);
    EXPECT_LT(watch.worst_pace_error, c.pace_error);
    // Nothing inserted, nothing dropped: the device played what was rendered.
    EXPECT_TRUE(playback.played_the_rendering(host.cushion_samples()));
    EXPECT_GT(playback.device.played.size(), size_t(590) * AudioPacer::kRate);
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
  EXPECT_GE(loop.playback.min_lag, AudioPacer::kMinLagMs);
  EXPECT_LE(loop.playback.max_lag, AudioPacer::kMaxLagMs);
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
  EXPECT_GE(loop.playback.min_lag, AudioPacer::kMinLagMs);
  EXPECT_LE(loop.playback.max_lag, AudioPacer::kMaxLagMs);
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
