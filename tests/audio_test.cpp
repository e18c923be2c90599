// SPDX-License-Identifier: MIT
// What the speaker sounds like: rendered 48 kHz audio of Accords and cue
// tones, its pitch, length, level and freedom from aliases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/audio/audio_renderer.h"
#include "score/score_model.h"
#include "shell/program_state.h"
#include "sound/cues.h"
#include "sound/mixer.h"
#include "sound/pitch.h"
#include "tests/audio_analysis.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

using test::AudioCapture;
using test::ProgramRig;

constexpr double kRate = 48000;

double SecondsToSample(double s) { return s * kRate; }

// Largest |sample| in [from_s, to_s).
int PeakLevel(const std::vector<int16_t>& audio, double from_s, double to_s) {
  int peak = 0;
  for (size_t i = size_t(SecondsToSample(from_s)); i < size_t(SecondsToSample(to_s)); ++i)
    if (i < audio.size()) peak = std::max(peak, std::abs(int(audio[i])));
  return peak;
}

double PeakIn(const std::vector<int16_t>& audio, double from_s, double length_s, double lo_hz,
              double hi_hz) {
  const auto spectrum = test::WindowedSpectrum(
      test::Span(audio, size_t(SecondsToSample(from_s)), size_t(SecondsToSample(length_s))));
  return test::PeakFrequency(spectrum, 1.0 / length_s, lo_hz, hi_hz);
}

void SetUpPitches(Quavex& q, uint16_t transposition) {
  q.sound.Transposition = transposition;
  PrepareWorkIncrementTable(q);
  q.score.CurrentBlock = 1;
}

TEST(AccordAudio, OneVoiceA4SoundsAt440ForItsLength) {
  for (int code : {1, 6, 10}) {
    SCOPED_TRACE(code);
    ProgramRig h;
    AudioCapture audio(h.host);
    Quavex& q = h.q();
    SetUpPitches(q, 4);
    q.sound.Tempo = 4056;
    q.score.pitch(1, 3) = 37;  // A4
    q.score.duration(3) = uint8_t(code);
    h.m().pause_ms(50);
    const uint64_t start = h.m().now_ticks();
    PlayAccord(q, 3);
    const uint64_t passes = uint64_t(DurationLengthTable[code]) * q.sound.Tempo;
    EXPECT_EQ(h.m().now_ticks() - start, 5 * passes);
    h.m().pause_ms(300);
    h.m().audio().finish();

    const double begin_s = 0.05, length_s = double(passes) / 60200;
    const double expected_hz = 479.0 * 60200 / 65536;
    EXPECT_NEAR(expected_hz, 440.0, 0.1);
    EXPECT_NEAR(PeakIn(audio.samples, begin_s, length_s, 200, 2000), expected_hz,
                expected_hz * 0.01);
    // Silent before, sounding at both ends, quiet soon after. One voice of
    // five holds the speaker a fifth of the time: +-0.05 of full scale.
    EXPECT_EQ(PeakLevel(audio.samples, 0, begin_s - 0.001), 0);
    EXPECT_GT(PeakLevel(audio.samples, begin_s + 0.002, begin_s + 0.012), 1000);
    EXPECT_GT(PeakLevel(audio.samples, begin_s + length_s - 0.012, begin_s + length_s - 0.002),
              1000);
    EXPECT_LT(PeakLevel(audio.samples, begin_s + length_s + 0.15, begin_s + length_s + 0.3), 300);
  }
}

TEST(AccordAudio, FiveVoicesEachSoundAtTheirPitch) {
  // Flat, so that the voices meet as the mixer makes them (the cone's own
  // response is tested below).
  ProgramRig h;
  h.m().audio().set_speaker(Speaker::flat);
  AudioCapture audio(h.host);
  Quavex& q = h.q();
  SetUpPitches(q, 4);
  q.sound.Tempo = 4056;
  const int positions[6] = {0, 37, 33, 30, 26, 21};
  for (int v = 1; v <= kVoices; ++v) q.score.pitch(v, 1) = uint8_t(positions[v]);
  q.score.duration(1) = 1;  // 48 units, about 3.2 s
  PlayAccord(q, 1);
  h.m().audio().finish();

  const auto spectrum =
      test::WindowedSpectrum(test::Span(audio.samples, size_t(SecondsToSample(0.5)), 96000));
  double strongest = 0;
  for (double m : spectrum) strongest = std::max(strongest, m);
  for (int v = 1; v <= kVoices; ++v) {
    SCOPED_TRACE(v);
    const double hz = IncrementTable[positions[v] + 4] * double(kDefaultPassRate) / 65536;
    const double found = test::PeakFrequency(spectrum, 0.5, hz * 0.99, hz * 1.01);
    EXPECT_NEAR(found, hz, hz * 0.01);
    EXPECT_GT(test::Db(spectrum[size_t(std::lround(found * 2))] / strongest), -12.0);
  }
}

TEST(AccordAudio, NoAliasesAboveMinus60Db) {
  // A high five-voice chord: strong harmonics and the pass-rate carrier
  // that a naive resampler would fold into the audible band. One rate whose
  // output times repeat every few ticks, and one whose never quite do.
  for (int pass_rate : {60200, 60199}) {
    SCOPED_TRACE(pass_rate);
    ProgramRig h(test::RigStart::Fresh, {.pass_rate = pass_rate});
    h.m().audio().set_speaker(Speaker::flat);
    AudioCapture audio(h.host);
    test::SlotCapture slots;
    h.m().audio().set_slot_tap(&test::SlotCapture::Take, &slots);
    Quavex& q = h.q();
    h.m().pause_ms(10);
    const uint64_t first_tick = h.m().now_ticks();
    q.sound.Tempo = 4056;
    MixVoices(q, 1437, 2153, 2874, 4306, 5748, 30);  // about 2 s
    h.m().pause_ms(100);
    h.m().audio().finish();
    const SpeakerModel model(Speaker::flat, kAudioRate);
    const auto flat = [&model](double hz) { return model.response(hz); };
    const auto report = test::MeasureAliasFloor(slots.levels, first_tick, h.m().ticks_per_second(),
                                                audio.samples, 0.5, flat);
    EXPECT_LT(report.floor_db, -60.0) << "at " << report.floor_hz << " Hz";
    // Where the ideal signal is weaker still, so is what the renderer adds.
    const auto deep = test::MeasureAliasFloor(slots.levels, first_tick, h.m().ticks_per_second(),
                                              audio.samples, 0.5, flat, -110);
    EXPECT_LT(deep.floor_db, -100.0) << "at " << deep.floor_hz << " Hz";
    // The strongest component is one of the voices (the first and the third
    // are within a fraction of a dB of each other).
    double nearest = 1e9;
    for (int increment : {1437, 2153, 2874, 4306, 5748})
      nearest =
          std::min(nearest, std::abs(report.fundamental_hz - increment * pass_rate / 65536.0));
    EXPECT_LT(nearest, 2.0) << report.fundamental_hz;
  }
}

TEST(CueAudio, ToneOf1000HzRendersAt1000HzOnlyWithCuesOn) {
  struct Case {
    bool cues;
    int pass_rate;
  };
  for (auto [cues, pass_rate] : {Case{true, 60200}, Case{false, 60200}, Case{true, 5000}}) {
    SCOPED_TRACE(pass_rate);
    SCOPED_TRACE(cues);
    ProgramRig h(test::RigStart::Fresh, {.pass_rate = pass_rate});
    AudioCapture audio(h.host);
    h.q().sound.SoundCues = cues;
    h.m().pause_ms(20);
    Cue(h.q(), 1000, 500);
    h.m().pause_ms(200);
    h.m().audio().finish();
    EXPECT_EQ(audio.samples.size(), size_t(0.72 * kRate));
    if (cues) {
      EXPECT_NEAR(PeakIn(audio.samples, 0.1, 0.4, 200, 5000), 1000.0, 10.0);
      EXPECT_LT(PeakLevel(audio.samples, 0.62, 0.72), 300);
    } else {
      EXPECT_EQ(PeakLevel(audio.samples, 0, 0.72), 0);
    }
  }
}

TEST(CueAudio, ToneEdgesRenderWithoutAliases) {
  // The generator's edges fall between ticks; rendered at their exact times
  // the square wave has its harmonics and nothing else below 20 kHz. A
  // plain cue, the fastest tempo tick, and a tone whose harmonics lie near
  // the output's Nyquist frequency.
  for (const uint16_t hz : {uint16_t{1000}, uint16_t{4056}, uint16_t{5183}}) {
    SCOPED_TRACE(hz);
    ProgramRig h;
    h.m().audio().set_speaker(Speaker::flat);
    AudioCapture audio(h.host);
    h.m().pause_ms(7);  // the tone starts between ticks of the output
    Cue(h.q(), hz, 1200);
    h.m().audio().finish();
    const double f0 = double(kPitClock) / (kPitClock / hz);
    const auto spur = test::StrongestNonHarmonic(audio.samples, 9600, f0);
    EXPECT_LT(spur.db, -90.0) << "at " << spur.hz << " Hz";
  }
}

// The fundamental of one voice at `increment`, rendered through `speaker`.
double FundamentalAmplitude(Speaker speaker, uint16_t increment) {
  ProgramRig h;
  h.m().audio().set_speaker(speaker);
  AudioCapture audio(h.host);
  h.q().sound.Tempo = 4056;
  MixVoices(h.q(), increment, 0, 0, 0, 0, 24);  // about 1.6 s
  h.m().audio().finish();
  const auto spectrum = test::WindowedSpectrum(test::Span(audio.samples, 24000, 48000));
  const double hz = increment * double(kDefaultPassRate) / 65536;
  size_t peak = size_t(hz) - 3;
  for (size_t f = peak; f <= size_t(hz) + 3; ++f)
    if (spectrum[f] > spectrum[peak]) peak = f;
  return spectrum[peak];
}

TEST(SpeakerAudio, ConeRespondsLikeASmallSpeaker) {
  // One voice at a time through the cone and through the flat rendering:
  // their ratio at the fundamental, taken back through the flat rendering's
  // own blocker, is the cone's response, here relative to 1 kHz. Each row
  // holds the figure the cone is built for (within 0.5 dB) and, where the
  // sound asks for one, the limit it must keep: nearly nothing below the
  // resonance, a peak of +2 to +5 dB between 250 and 400 Hz, a steep fall
  // above 4.5 kHz.
  struct Case {
    uint16_t increment;  // frequency: increment x 60200 / 65536 Hz
    double db;           // as built
    double at_most;      // the limit, if any
  };
  constexpr double kAny = 100;
  const SpeakerModel flat(Speaker::flat, kAudioRate);
  const auto response = [&flat](uint16_t increment) {
    const double hz = increment * double(kDefaultPassRate) / 65536;
    return FundamentalAmplitude(Speaker::cone, increment) /
           FundamentalAmplitude(Speaker::flat, increment) * flat.response(hz);
  };
  const double reference = response(1089);   // 1000 Hz
  double peak_db = -100, outside_db = -100;  // between 250 and 400 Hz, and beside
  for (auto [increment, db, at_most] : {Case{54, -41.6, -20.0},        // 50 Hz
                                        Case{109, -23.8, kAny},        // 100 Hz
                                        Case{141, -17.4, kAny},        // 130 Hz
                                        Case{218, -6.2, kAny},         // 200 Hz
                                        Case{272, -0.6, 5.0},          // 250 Hz
                                        Case{327, 2.7, 5.0},           // 300 Hz
                                        Case{370, 3.3, 5.0},           // 340 Hz
                                        Case{435, 2.9, 5.0},           // 400 Hz
                                        Case{544, 1.8, kAny},          // 500 Hz
                                        Case{2177, -0.9, kAny},        // 2 kHz
                                        Case{4355, -4.0, kAny},        // 4 kHz
                                        Case{6532, -9.9, kAny},        // 6 kHz
                                        Case{9798, -19.9, -18.0},      // 9 kHz
                                        Case{13064, -29.5, kAny},      // 12 kHz
                                        Case{17418, -43.4, -30.0}}) {  // 16 kHz
    SCOPED_TRACE(increment);
    const double measured = test::Db(response(increment) / reference);
    EXPECT_NEAR(measured, db, 0.5);
    EXPECT_LE(measured, at_most);
    double& side = increment >= 272 && increment <= 435 ? peak_db : outside_db;
    side = std::max(side, measured);
  }
  EXPECT_GE(peak_db, 2.0);  // the resonance, and nothing stronger elsewhere
  EXPECT_LT(outside_db, peak_db);
}

TEST(SpeakerAudio, NoSlowSwingAfterAnAccord) {
  // The demonstration's first traced Accord (its bass at 65 Hz), then
  // silence: 30 ms later the speaker has come to rest, not still swinging
  // back from the note's average level.
  ProgramRig h;
  AudioCapture audio(h.host);
  h.q().sound.Tempo = 4056;
  MixVoices(h.q(), 71, 142, 359, 427, 570, 6);
  const double end_s = h.m().now_ms() / 1000;
  h.m().pause_ms(100);
  h.m().audio().finish();
  // Heard at the cone's level (near -5 dBFS for this Accord), then at rest.
  EXPECT_NEAR(test::Db(PeakLevel(audio.samples, 0, end_s) / 32768.0), -5.2, 1.0);
  EXPECT_LE(PeakLevel(audio.samples, end_s + 0.030, end_s + 0.100), 32);  // -60 dBFS
}

TEST(Renderer, SameInputSameSamplesAndNoClipping) {
  // Five voices in phase swing the speaker fully: the loudest it gets, and
  // at the cone's resonance (327: 300 Hz) the loudest of all.
  for (Speaker speaker : {Speaker::cone, Speaker::flat}) {
    SCOPED_TRACE(SpeakerName(speaker));
    auto render = [speaker](uint16_t increment) {
      ProgramRig h;
      h.m().audio().set_speaker(speaker);
      AudioCapture audio(h.host);
      h.q().sound.Tempo = 4056;
      MixVoices(h.q(), increment, increment, increment, increment, increment, 8);
      Cue(h.q(), 2000, 30);
      h.m().pause_ms(50);
      h.m().audio().finish();
      return audio.samples;
    };
    const auto first = render(109);
    EXPECT_EQ(first, render(109));
    for (const uint16_t increment :
         {uint16_t{68}, uint16_t{109}, uint16_t{215}, uint16_t{327}, uint16_t{1000}}) {
      SCOPED_TRACE(increment);
      const auto samples = render(increment);
      const int peak = PeakLevel(samples, 0, double(samples.size()) / kRate);
      EXPECT_GT(peak, 8000);
      EXPECT_LE(peak, 29204);  // -1.0 dBFS
    }
  }
}

TEST(Renderer, NoSpeakerInputWhateverCanClip) {
  // The output is a sum of the input's levels (0 or 1) weighted by the
  // renderer's response, which adds up to 0: the most any input can reach is
  // the sum of the response's positive part, half the total swing of the
  // response to one edge. Edges made by the port and by the mixer's slots.
  for (Speaker speaker : {Speaker::cone, Speaker::flat}) {
    for (const bool by_mixer : {false, true}) {
      SCOPED_TRACE(SpeakerName(speaker));
      SCOPED_TRACE(by_mixer ? "mixer" : "port");
      ProgramRig h;
      h.m().audio().set_speaker(speaker);
      AudioCapture audio(h.host);
      h.m().pause_ms(10);
      if (by_mixer) {
        // Five voices in phase, so slow that the speaker goes high 0.27 s
        // into the call and stays so to its end, 0.13 s later.
        h.q().sound.Tempo = 4056;
        MixVoices(h.q(), 2, 2, 2, 2, 2, 6);
      } else {
        h.m().out_port61(0x02);
        h.m().pause_ms(130);
      }
      // Up to just before the edge down (the filters look 1 ms ahead).
      const size_t end = size_t(SecondsToSample(h.m().now_ms() / 1000 - 0.002));
      h.m().audio().finish();
      ASSERT_GT(audio.samples.size(), end);
      double swing = 0;
      for (size_t i = 1; i < end; ++i) swing += std::abs(audio.samples[i] - audio.samples[i - 1]);
      EXPECT_GT(swing, 32768);  // the edge is there, and its ringing
      EXPECT_LE(swing / 2, 29204) << "-1.0 dBFS";
    }
  }
}

}  // namespace
}  // namespace qx
