// Prints how fast the speaker audio renders (seconds of audio per CPU
// second) for a long five-voice Accord, and the alias floor of that render.
#include <cstdio>
#include <ctime>

#include "platform/audio_renderer.h"
#include "platform/machine.h"
#include "sound/mixer.h"
#include "sound/sound_state.h"
#include "tests/audio_analysis.h"
#include "tests/support/program_rig.h"

namespace {

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

struct Counter {
  size_t samples = 0;
  static void Take(void* context, const int16_t*, size_t count) {
    static_cast<Counter*>(context)->samples += count;
  }
};

void Throughput(int pass_rate) {
  qx::test::ProgramRig h(qx::test::RigStart::Fresh, {.pass_rate = pass_rate});
  Counter counter;
  h.host.on_audio(&Counter::Take, &counter);
  h.q().sound.Tempo = 4056;
  const double start = CpuSeconds();
  for (int i = 0; i < 20; ++i) qx::MixVoices(h.q(), 1437, 2153, 2874, 4306, 5748, 48);
  h.m().audio().finish();
  const double cpu = CpuSeconds() - start;
  const double audio_s = double(counter.samples) / qx::Machine::kAudioRate;
  std::printf("R %d: five-voice Accord, %.1f s of audio in %.3f s CPU: %.0f s audio per CPU s\n",
              pass_rate, audio_s, cpu, audio_s / cpu);
}

void AliasFloor(int pass_rate) {
  qx::test::ProgramRig h(qx::test::RigStart::Fresh, {.pass_rate = pass_rate});
  qx::test::AudioCapture audio(h.host);
  qx::test::SlotCapture slots;
  h.m().audio().set_slot_tap(&qx::test::SlotCapture::Take, &slots);
  h.m().pause_ms(10);
  const uint64_t first_tick = h.m().now_ticks();
  h.q().sound.Tempo = 4056;
  qx::MixVoices(h.q(), 1437, 2153, 2874, 4306, 5748, 30);
  h.m().pause_ms(100);
  h.m().audio().finish();
  // Bins where the ideal signal is below -80 dB (as the test) and below -110 dB.
  for (double clean_db : {-80.0, -110.0}) {
    const auto report = qx::test::MeasureAliasFloor(
        slots.levels, first_tick, h.m().ticks_per_second(), audio.samples, 0.5,
        qx::AudioRenderer::kDcBlockerHz, qx::AudioRenderer::kConeHz, clean_db);
    std::printf("R %d: alias floor %.1f dB (at %.0f Hz) relative to %.0f Hz, bins below %.0f dB\n",
                pass_rate, report.floor_db, report.floor_hz, report.fundamental_hz, clean_db);
  }
}

}  // namespace

int main() {
  for (int rate : {60200, 60199}) {
    Throughput(rate);
    AliasFloor(rate);
  }
  return 0;
}
