// SPDX-License-Identifier: MIT
// Holds a real-time host's virtual clock to the sound device that plays it.
//
// Every sound device runs on its own crystal, tens to hundreds of ppm (a
// resampling server or SDL's disk writer: per cent) away from the nominal
// rate and from the wall clock. A host that paced the virtual clock by the
// wall clock would slowly starve or flood the device. AudioPacer instead
// estimates where the device stands (a phase-locked loop on what it reports
// it has taken) and lets the virtual clock run a fixed lag ahead of it:
// a fixed amount of sound queued (the host's lag: kLagMs unless it chooses
// another), plus the block the device is playing, which keeps the lag between
// kMinLagMs and kMaxLagMs. The samples themselves are never
// resampled, so the pace changes nothing that is heard: the device plays the
// rendering sample for sample, at its own rate; only the moment at which the
// program (its pictures, its key reads) reaches a point of its time follows
// the device. The loop is slow (it settles in about a second and then keeps
// the pace within a few hundredths of a per cent of the device's rate), so
// the picture keeps an even pace too.
//
// Nothing is ever inserted into the stream or dropped from it: the device
// plays the cushion of silence and then every sample rendered, in order.
// Before graphics open there is nothing to watch, and the host may hurry:
// the program does not wait then, and what it rendered meanwhile (the start
// click, the calibration's silence) waits in the queue; the program's first
// wait afterwards lasts until the lag is back to the host's. A host may hold its
// device back while it hurries and start it at that first wait, so that a
// start that takes long between its sounds (a slow machine, a sanitizer
// build) never lets the device run dry in the middle of the click. A device that runs
// dry (the program was held up) is found again at once, without rushing; one
// that stops taking sound is left (has_device() turns false; queue nothing
// more), and the clock goes on as without a device.
//
// How a host uses it, on its one program thread (wall time in ms, any origin):
//   1. start(wall, device, lag): with a device, queue cushion_samples() zero
//      samples before anything else and start it: the lag is laid down before
//      the first sound. Or start the device only once hurrying() is false
//      and call started(wall) then (reporting nothing before it).
//   2. consumed(wall, taken): whenever the host looks at its device, the total
//      number of samples the device has taken so far (for an SDL queue:
//      samples queued minus samples still queued; for an AudioWorklet fed from
//      a ring buffer: the frame count it reports).
//   3. queued(count): every block of rendered samples the host has queued
//      for the device, whole and unchanged: the stream is never edited.
//   4. wall_ms_for(virtual_ms, wall_now): the wall time at which the virtual
//      clock may stand at virtual_ms; sleep until then (a slice at a time,
//      reporting consumption as above).
//   5. hurry(on): on while there is nothing to watch yet.
// A host without a sound device calls only start(wall, false), hurry and
// wall_ms_for: the clock then follows the wall clock, and a program that falls
// far behind goes on from where it is instead of rushing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/audio_rates.h"

namespace qx {

class AudioPacer {
 public:
  static constexpr int kRate = kAudioRate;  // the device runs at it too
  // The sound a host keeps queued unless it chooses otherwise: with device
  // blocks of up to 1024 samples (21.3 ms) the lag stays below kMaxLagMs. A
  // host whose clock may run further ahead between its sleeps keeps less
  // queued, so that its lag, the time it runs ahead and its device's block
  // together stay within kMaxLagMs.
  static constexpr double kLagMs = 38.0;
  static constexpr double kMinLagMs = 20.0;
  static constexpr double kMaxLagMs = 60.0;
  // At most this much off the nominal rate is a device at all; beyond, the
  // reports are taken for noise.
  static constexpr double kMaxRateError = 0.10;
  // Further behind the clock than this, a program without a device goes on
  // from where it is; a device whose position estimate is this far off (it
  // ran dry, or the host was held up) is found again at once.
  static constexpr double kLateResetMs = 100.0;
  static constexpr double kReanchorMs = 20.0;
  // A device that takes nothing for this long while it has sound to play has
  // stopped; the host goes on without it.
  static constexpr double kDeadMs = 500.0;

  AudioPacer() = default;

  void start(double wall_ms, bool device, double lag_ms = kLagMs);
  bool has_device() const { return device_; }
  // The silence laid down before the first sound: the lag.
  static size_t CushionSamples(double lag_ms) { return size_t(kRate * lag_ms / 1000); }
  size_t cushion_samples() const { return CushionSamples(lag_ms_); }

  void consumed(double wall_ms, uint64_t samples_taken);
  // Only while there is a device: one that was left takes nothing more.
  void queued(size_t count) {
    if (device_) passed_ += count;
  }
  // Samples queued so far, cushion included.
  uint64_t queued_total() const { return passed_; }
  double wall_ms_for(double virtual_ms, double wall_now);
  // The same as it stands, for another virtual time (a picture's frame):
  // nothing is reset for a program that fell behind.
  double wall_ms_at(double virtual_ms) const;
  void hurry(bool on);
  bool hurrying() const { return hurrying_; }
  // The device, held back until now, starts playing the stream from its
  // beginning: its clock is anchored here.
  void started(double wall_ms);

  // For hosts and tests: the clock's pace relative to the nominal rate.
  double pace() const { return slope_ / kSamplesPerMs; }

 private:
  static constexpr double kSamplesPerMs = kRate / 1000.0;
  double device_at(double wall_ms) const {
    return anchor_samples_ + slope_ * (wall_ms - anchor_ms_);
  }

  double lag_ms_ = kLagMs;
  bool device_ = true;
  bool hurrying_ = false;
  // The device's position estimate: anchor_samples_ at anchor_ms_, rising
  // by slope_ samples a millisecond; base_slope_ is the loop's integral part.
  double start_ms_ = 0;
  double anchor_ms_ = 0;
  double anchor_samples_ = 0;
  double slope_ = kSamplesPerMs;
  double base_slope_ = kSamplesPerMs;
  double error_ = 0;  // smoothed phase error, samples
  double last_report_ms_ = 0;
  double last_progress_ms_ = 0;
  uint64_t taken_ = 0;   // as last reported
  uint64_t passed_ = 0;  // samples queued, cushion included
  // Virtual time 0 lies this many samples into the device's stream: the
  // cushion, and for a clock without a device, more by how far it was set
  // back after the program fell behind.
  double offset_ = 0;
};

}  // namespace qx
