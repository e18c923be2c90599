// SPDX-License-Identifier: MIT
#include "platform/hosts/audio_pacer.h"

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// The loop: a second-order phase-locked loop on the device's position,
// damping 0.8. It starts fast (natural frequency 2.5 rad/s: a device 5 % off
// is caught within a second, the estimate some 10 ms off meanwhile, while the
// start of the demonstration is silent anyway) and then slows down to 0.3
// rad/s, where the pace no longer follows the jitter of the device's reports.
// The phase error is smoothed first, over a time that grows with the loop's
// period; that takes out the saw tooth of a device that takes its samples a
// block at a time (SDL: 512 samples every 10.7 ms).
constexpr double kDamping = 0.8;
constexpr double kFastPerMs = 2.5 / 1000;  // natural frequencies in rad per ms
constexpr double kSlowPerMs = 0.3 / 1000;
constexpr double kFastForMs = 2000;  // then slowing down with this time constant:
constexpr double kSlowingMs = 4000;
constexpr double kSmoothingRadians = 0.125;  // smoothing time x natural frequency

double NaturalFrequency(double elapsed_ms) {
  if (elapsed_ms <= kFastForMs) return kFastPerMs;
  const double f = kFastPerMs * std::exp(-(elapsed_ms - kFastForMs) / kSlowingMs);
  return f > kSlowPerMs ? f : kSlowPerMs;
}

}  // namespace

void AudioPacer::start(double wall_ms, bool device, double lag_ms) {
  *this = AudioPacer();
  lag_ms_ = lag_ms;
  device_ = device;
  start_ms_ = anchor_ms_ = last_report_ms_ = last_progress_ms_ = wall_ms;
  if (device_) passed_ = cushion_samples();
  // Virtual time 0 is due when the device reaches the end of the cushion (or
  // a device-less clock its start).
  offset_ = double(cushion_samples());
}

void AudioPacer::consumed(double wall_ms, uint64_t samples_taken) {
  if (!device_ || samples_taken < taken_) return;
  const double dt = wall_ms > last_report_ms_ ? wall_ms - last_report_ms_ : 0.0;
  const bool progressed = samples_taken > taken_;
  taken_ = samples_taken;
  last_report_ms_ = wall_ms;
  const bool starved = passed_ == taken_;
  if (progressed || starved) last_progress_ms_ = wall_ms;
  if (wall_ms - last_progress_ms_ > kDeadMs) {
    // It holds sound it does not play: gone, or stopped for good. Go on
    // without it, as without a device from the start.
    device_ = false;
    return;
  }
  const double predicted = device_at(wall_ms);
  const double error = double(samples_taken) - predicted;
  const double far = kReanchorMs * kSamplesPerMs;
  // A device that pauses is not followed down: the clock goes on at its
  // pace until it takes sound again (or is given up above).
  if (!progressed && !starved && error < -far) return;
  const double natural = NaturalFrequency(wall_ms - start_ms_);
  error_ += (error - error_) * (1.0 - std::exp(-dt * natural / kSmoothingRadians));
  anchor_ms_ = wall_ms;
  if ((starved && error < -far) || std::fabs(error_) > far) {
    // It ran dry (the host was held up) or jumped: no slow pull back, go on
    // from where the device is now.
    anchor_samples_ = double(samples_taken);
    error_ = 0;
    slope_ = base_slope_;
    return;
  }
  const double low = kSamplesPerMs * (1.0 - kMaxRateError);
  const double high = kSamplesPerMs * (1.0 + kMaxRateError);
  anchor_samples_ = predicted;
  base_slope_ = std::clamp(base_slope_ + natural * natural * error_ * dt, low, high);
  slope_ = std::clamp(base_slope_ + 2 * kDamping * natural * error_, low, high);
}

double AudioPacer::wall_ms_at(double virtual_ms) const {
  // Virtual time v is due when the device has reached the sample the stream
  // holds for v, less the lag.
  const double sample = virtual_ms * kSamplesPerMs + offset_ - double(cushion_samples());
  return anchor_ms_ + (sample - anchor_samples_) / slope_;
}

double AudioPacer::wall_ms_for(double virtual_ms, double wall_now) {
  double due = wall_ms_at(virtual_ms);
  if (hurrying_) return wall_now;  // nothing to watch: no waiting
  if (!device_ && due < wall_now - kLateResetMs) {
    offset_ += (wall_now - due) * slope_;
    due = wall_now;
  }
  return due;
}

void AudioPacer::hurry(bool on) { hurrying_ = on; }

void AudioPacer::started(double wall_ms) {
  start_ms_ = anchor_ms_ = last_report_ms_ = last_progress_ms_ = wall_ms;
  anchor_samples_ = double(taken_);
  error_ = 0;
}

}  // namespace qx
