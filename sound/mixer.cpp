// SPDX-License-Identifier: MIT
#include "sound/mixer.h"

#include "core/quavex.h"
#include "sound/sound_state.h"

namespace qx {

namespace {
constexpr uint8_t kSpeakerLow = 0x48;   // data bit 1 clear, gate off
constexpr uint8_t kSpeakerHigh = 0x4A;  // data bit 1 set, gate off
static_assert((kSpeakerLow | 2) == kSpeakerHigh, "the accumulator's top bit is data bit 1");

// The port value for an accumulator: its top bit becomes data bit 1.
inline uint8_t SpeakerValue(uint16_t accumulator) {
  return uint8_t(kSpeakerLow | ((accumulator >> 14) & (kSpeakerHigh ^ kSpeakerLow)));
}

// Upper SpeedCount of classes 1..12; anything above the last is class 13.
constexpr uint32_t kClassUpperCount[12] = {1500,  2600,  4700,  5700,  6700,  7800,
                                           10100, 11100, 12000, 14000, 16000, 18000};

void CalibrationTickHook(void* context) {
  Quavex& q = *static_cast<Quavex*>(context);
  if (!q.sound.calibration_started) {
    q.sound.calibration_counter = 0;
    q.sound.calibration_started = true;
  } else {
    q.sound.calibration_result = q.sound.calibration_counter;
    q.sound.calibration_done = true;
  }
}
}  // namespace

const SpeedClassRow SpeedClassTable[14] = {
    {0, 0},     {500, 100}, {756, 48},  {1156, 36}, {1556, 30}, {1656, 28}, {1956, 25},
    {2256, 21}, {2556, 19}, {2856, 17}, {3056, 13}, {3456, 10}, {3756, 7},  {4056, 3},
};

void MixVoices(Quavex& q, uint16_t i1, uint16_t i2, uint16_t i3, uint16_t i4, uint16_t i5,
               uint16_t units) {
  const uint16_t increments[5] = {i1, i2, i3, i4, i5};
  q.events.mix(increments, units, q.sound.Tempo);
  q.m.disable_interrupts();
  Machine& m = q.m;
  const uint64_t passes = uint64_t(units) * q.sound.Tempo;
  // When nobody hears the slots (so nothing runs while the loop does to
  // change the Tempo) and no limit stops it, its time passes at once, and the
  // port keeps Voice 1's last write.
  if (!m.skip_unheard_slots(5 * passes, SpeakerValue(uint16_t(i1 * passes)))) {
    // The writes go to the machine 204 passes at a time.
    constexpr int kChunk = 5 * 204;
    uint8_t values[kChunk];
    int n = 0;
    uint16_t a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0;
    for (uint16_t unit = 0; unit < units; ++unit) {
      const uint16_t unit_passes = q.sound.Tempo;  // read afresh each unit
      for (uint16_t pass = 0; pass < unit_passes; ++pass) {
        values[n] = SpeakerValue(a5 = uint16_t(a5 + i5));
        values[n + 1] = SpeakerValue(a4 = uint16_t(a4 + i4));
        values[n + 2] = SpeakerValue(a2 = uint16_t(a2 + i2));
        values[n + 3] = SpeakerValue(a3 = uint16_t(a3 + i3));
        values[n + 4] = SpeakerValue(a1 = uint16_t(a1 + i1));
        if ((n += 5) == kChunk) m.speaker_slots(values, n), n = 0;
      }
      // Every write of a unit is made before the next unit reads the Tempo.
      if (n > 0) m.speaker_slots(values, n), n = 0;
    }
  }
  m.out_port61(kSpeakerLow);
  m.enable_interrupts();
}

uint32_t SpeedCalibration(Quavex& q) {
  q.sound.calibration_started = false;
  q.sound.calibration_done = false;
  q.m.install_tick_hook(CalibrationTickHook, &q);
  while (!q.sound.calibration_done) {
    q.sound.calibration_counter = q.sound.calibration_counter + 1;
    q.m.spend_counting_pass();
  }
  const uint32_t result = q.sound.calibration_result;
  q.m.remove_tick_hook();
  return result;
}

int ChooseSpeedClass(uint32_t speed_count) {
  for (int row = 0; row < 12; ++row)
    if (speed_count <= kClassUpperCount[row]) return row + 1;
  return 13;
}

void ChooseSpeedDefaults(Quavex& q) {
  q.sound.Tempo = 1000;
  MixVoices(q, 50, 50, 50, 50, 50, 1);  // the start-up click
  q.sound.SpeedCount = SpeedCalibration(q);
  q.sound.SpeedClass = ChooseSpeedClass(q.sound.SpeedCount);
  q.sound.Tempo = SpeedClassTable[q.sound.SpeedClass].tempo;
  q.sound.Transposition = SpeedClassTable[q.sound.SpeedClass].transposition;
}

}  // namespace qx
