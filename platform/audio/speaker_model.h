// SPDX-License-Identifier: MIT
// What happens to the band-limited speaker level before it is heard: the
// resting level removed and, by default, the response of the small cone in a
// PC case. Runs at the output rate.
#pragma once

#include <cmath>

namespace qx {

enum class Speaker { cone, flat };
// The sound model every host plays unless told otherwise.
inline constexpr Speaker kDefaultSpeaker = Speaker::cone;

// Reads "cone" or "flat"; false for anything else.
bool ParseSpeaker(const char* text, Speaker& out);
const char* SpeakerName(Speaker speaker);

class SpeakerModel {
 public:
  // The figures of the sound (the README gives them too):
  // - The DC blocker, one pole at 20 Hz: a note's average level dies away in
  //   a few milliseconds instead of swinging slowly after it; the lowest
  //   note the program plays (51 Hz) loses 0.6 dB to it.
  static constexpr double kDcBlockerHz = 20.0;
  // - The cone: a 2-inch speaker in a PC case gives almost nothing below its
  //   resonance, so a second-order (Butterworth) high-pass at 130 Hz, and its
  //   paper cone rounds off the top gently, so one pole of low-pass at 4.5 kHz.
  static constexpr double kConeHighPassHz = 130.0;
  static constexpr double kConeLowPassHz = 4500.0;
  // - Levels: the flat rendering swings a full speaker step to half of full
  //   scale. The cone takes away the bass and rounds off the edges, which
  //   leaves headroom: with this gain the loudest five-voice Accords of the
  //   demonstration peak near -3 dBFS, and five voices in phase (the
  //   speaker's full swing, the loudest it can sound) near -1.3 dBFS.
  static constexpr double kFlatGain = 0.5;
  static constexpr double kConeGain = 0.78;

  SpeakerModel(Speaker speaker, int rate) : rate_(rate) { set(speaker); }
  void set(Speaker speaker);
  Speaker speaker() const { return speaker_; }

  // Samples of speaker level (0 at rest, 1 for a full step) become samples
  // of output (full scale 1), in place.
  void process(float* x, int count) {
    double dc_in = dc_in_, dc_out = dc_out_;
    if (speaker_ == Speaker::flat) {
      for (int i = 0; i < count; ++i) {
        // DC blocker: y = x - x[-1] + r y[-1].
        const double in = x[i];
        dc_out = in - dc_in + dc_pole_ * dc_out;
        dc_in = in;
        x[i] = float(kFlatGain * dc_out);
      }
    } else {
      double x1 = hp_x1_, x2 = hp_x2_, y1 = hp_y1_, y2 = hp_y2_;
      double lp_in = lp_in_, lp_out = lp_out_;
      for (int i = 0; i < count; ++i) {
        const double in = x[i];
        dc_out = in - dc_in + dc_pole_ * dc_out;
        dc_in = in;
        // The high-pass biquad (direct form I: the feedback of the last
        // output is the last operation), then the low-pass.
        const double hp = (hp_b0_ * (dc_out - 2 * x1 + x2) - hp_a2_ * y2) - hp_a1_ * y1;
        x2 = x1, x1 = dc_out, y2 = y1, y1 = hp;
        lp_out = lp_b_ * (hp + lp_in) - lp_a_ * lp_out;
        lp_in = hp;
        x[i] = float(kConeGain * lp_out);
      }
      hp_x1_ = x1, hp_x2_ = x2, hp_y1_ = y1, hp_y2_ = y2, lp_in_ = lp_in, lp_out_ = lp_out;
    }
    dc_in_ = dc_in, dc_out_ = dc_out;
  }
  // Every state so close to 0 that the output is silence from here on, given
  // silence in: set them to 0 (silence then costs nothing).
  bool settle();
  // The magnitude of the filters (without the gain) at `hz`.
  double response(double hz) const;

 private:
  Speaker speaker_ = kDefaultSpeaker;
  double rate_;
  double dc_pole_ = 0, dc_in_ = 0, dc_out_ = 0;
  double hp_b0_ = 0, hp_a1_ = 0, hp_a2_ = 0;  // b1 = -2 b0, b2 = b0
  double hp_x1_ = 0, hp_x2_ = 0, hp_y1_ = 0, hp_y2_ = 0;
  double lp_b_ = 0, lp_a_ = 0, lp_in_ = 0, lp_out_ = 0;
};

}  // namespace qx
