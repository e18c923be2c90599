// SPDX-License-Identifier: MIT
// What happens to the band-limited speaker level before it is heard: the
// resting level removed and, by default, the response of the small cone in a
// PC case. Runs at the output rate.
#pragma once

#include <cmath>
#include <cstdint>

namespace qx {

enum class Speaker { cone, flat };
// The sound model every host plays unless told otherwise.
inline constexpr Speaker kDefaultSpeaker = Speaker::cone;

// Reads "cone" or "flat"; false for anything else.
bool ParseSpeaker(const char* text, Speaker& out);
const char* SpeakerName(Speaker speaker);

class SpeakerModel {
 public:
  // The figures of the sound (the README gives them and their reasons too):
  // - flat: the DC blocker, one pole at 20 Hz, so a note's average level dies
  //   away in a few milliseconds instead of swinging slowly after it; a full
  //   speaker step swings to half of full scale.
  static constexpr double kDcBlockerHz = 20.0;
  static constexpr double kFlatGain = 0.5;
  // - cone: a 2 to 2.25-inch paper cone loosely mounted in a PC case.
  //   Its suspension resonates near 300 Hz, lightly damped (the driver feeds
  //   it through a resistor): a second-order high-pass with a peak.
  static constexpr double kConeResonanceHz = 300.0;
  static constexpr double kConeResonanceQ = 1.6;
  //   Below a wavelength or so of the case, the wave from the cone's back
  //   comes round and cancels the front's: one more pole of high-pass.
  static constexpr double kCaseLeakHz = 150.0;
  //   Above 4.5 kHz the cone no longer moves as one piston (its mass and its
  //   break-up): a second-order (Butterworth) low-pass.
  static constexpr double kConeBreakupHz = 4500.0;
  //   The voice coil's inductance against the drive's resistance: one more
  //   pole of low-pass.
  static constexpr double kVoiceCoilHz = 6000.0;
  //   The level: no input whatever goes above -1.0 dBFS (the README says why).
  static constexpr double kConeGain = 0.56;

  SpeakerModel(Speaker speaker, int rate) : rate_(rate) { set(speaker); }
  void set(Speaker speaker);
  Speaker speaker() const { return speaker_; }
  // Back at rest, as when set.
  void reset();

  // Samples of speaker level (0 at rest, 1 for a full step) become samples
  // of output (full scale 1), in place.
  void process(float* x, int count) {
    if (speaker_ == Speaker::flat) {
      double dc_in = dc_in_, dc_out = dc_out_;
      for (int i = 0; i < count; ++i) {
        // DC blocker: y = x - x[-1] + r y[-1].
        const double in = x[i];
        dc_out = in - dc_in + dc_pole_ * dc_out;
        dc_in = in;
        x[i] = float(kFlatGain * dc_out);
      }
      dc_in_ = dc_in, dc_out_ = dc_out;
      return;
    }
    Biquad a = cone_[0], b = cone_[1], c = cone_[2];
    for (int i = 0; i < count; ++i) x[i] = float(kConeGain * c.step(b.step(a.step(x[i]))));
    cone_[0] = a, cone_[1] = b, cone_[2] = c;
  }
  // With silence in from here on, no output to come could round to a 16-bit
  // step: the caller may stop calling process() and write zeros instead,
  // telling rest() how many before it calls process() again.
  bool at_rest() const;
  // `count` samples of silence went by without process(): the state moves on
  // as if they had been processed (and is set to 0 once it is far below
  // anything audible).
  void rest(int64_t count);
  // The magnitude of the filters (without the gain) at `hz`.
  double response(double hz) const;

 private:
  // One second-order section, direct form I.
  struct Biquad {
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double step(double x) {
      const double y = (b0 * x + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      return y;
    }
  };

  // The state that silence in carries on: flat's blocker (its last input and
  // output), or the cone's first input pair and each section's last outputs
  // (each later section's inputs are the earlier one's outputs).
  static constexpr int kMaxStates = 8;
  static constexpr int kPowers = 24;  // silence of 2^24 samples or more settles anything
  int states() const { return speaker_ == Speaker::flat ? 2 : 8; }
  void get_state(double* s) const;
  void set_state(const double* s);
  void design_rest();

  Speaker speaker_ = kDefaultSpeaker;
  double rate_;
  double dc_pole_ = 0, dc_in_ = 0, dc_out_ = 0;
  // The cone: resonance, break-up, and the leak with the voice coil.
  Biquad cone_[3];
  // One sample of silence as a matrix on the state, squared again and
  // again; and the most a state of magnitude 1 can give at any later output.
  double powers_[kPowers][kMaxStates][kMaxStates] = {};
  double rest_bound_ = 0;
};

}  // namespace qx
