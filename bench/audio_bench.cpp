// SPDX-License-Identifier: MIT
// Prints how fast the speaker audio renders and how clean it is: a long
// five-voice Accord at a pass rate whose output times repeat every few ticks
// and at one whose never quite do, and a whole round's timeline; the alias
// floor, the cue tones' spurs, the rest after an Accord, the filters' tables.
// The renderer takes the input the machine gave (slot levels and held
// stretches, recorded once), so the figures are of the rendering alone; the
// program's own loop is measured once more end to end.
// The figures of the renderer this one replaced, measured beside it before
// it was removed, are in the README's benchmark section.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/audio/audio_renderer.h"
#include "platform/audio/audio_sink.h"
#include "platform/machine/machine.h"
#include "sound/cues.h"
#include "sound/mixer.h"
#include "sound/sound_state.h"
#include "tests/audio_analysis.h"
#include "tests/support/program_rig.h"

namespace {

using qx::Machine;

// The program's pass rate, whose output times repeat every few ticks, and one
// below it, whose never quite do.
constexpr int kPassRates[] = {qx::kDefaultPassRate, qx::kDefaultPassRate - 1};

double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// The renderer's input as the machine gave it.
struct Timeline {
  struct Event {
    size_t first = 0, count = 0;  // slot levels, or none for a held stretch
    uint64_t tick = 0;
    uint8_t port61 = 0;
    uint16_t divisor = 0;
    uint64_t origin = 0;
    uint64_t from = 0;  // the tick it starts at
  };
  int pass_rate = 0;
  uint64_t first_slot_tick = 0;
  std::vector<Event> events;
  std::vector<uint8_t> levels;
  // The levels again as port 0x61 values (what the mixer wrote): derived from
  // `levels`, but kept whole because push_slots takes a contiguous run of them.
  std::vector<uint8_t> port_values;
  Machine* machine = nullptr;

  void listen(Machine& m) {
    machine = &m;
    pass_rate = m.pass_rate();
    m.audio().set_slot_tap(&Timeline::TakeSlots, this);
    m.audio().set_hold_tap(&Timeline::TakeHold, this);
  }
  static void TakeSlots(void* context, const uint8_t* levels, int count) {
    Timeline& t = *static_cast<Timeline*>(context);
    if (t.levels.empty()) t.first_slot_tick = t.machine->audio().position_ticks();
    t.events.push_back({t.levels.size(), size_t(count)});
    t.events.back().from = t.machine->audio().position_ticks();
    t.levels.insert(t.levels.end(), levels, levels + count);
    for (int i = 0; i < count; ++i) t.port_values.push_back(uint8_t(0x48 | levels[i] << 1));
  }
  static void TakeHold(void* context, uint64_t tick, uint8_t port61, uint16_t divisor,
                       uint64_t origin) {
    Timeline& t = *static_cast<Timeline*>(context);
    t.events.push_back({0, 0, tick, port61, divisor, origin, t.machine->audio().position_ticks()});
  }
  double seconds() const {
    uint64_t end = 0;
    for (const Event& e : events) end = std::max(end, e.tick);
    return double(end) / (5.0 * pass_rate);
  }
};

// Takes the samples, and keeps them when asked.
class Sink : public qx::AudioSink {
 public:
  explicit Sink(bool keep) : keep_(keep) {}
  void take(const int16_t* samples, size_t count) override {
    count_ += count;
    if (keep_) kept.insert(kept.end(), samples, samples + count);
  }
  bool listening() const override { return true; }
  size_t count() const { return count_; }
  std::vector<int16_t> kept;

 private:
  bool keep_;
  size_t count_ = 0;
};

// Feeds a timeline to the renderer as the machine does: the mixer's writes
// a run at a time, the held stretches between them.
void Replay(const Timeline& t, qx::AudioRenderer& renderer) {
  for (const Timeline::Event& e : t.events) {
    if (e.count == 0) {
      renderer.catch_up(e.tick, e.port61, e.divisor, e.origin);
      continue;
    }
    renderer.push_slots(&t.port_values[e.first], int(e.count));
    renderer.flush_slots();
  }
  renderer.finish();
}

struct Rendered {
  double cpu = 1e9;  // the fastest of the runs
  std::vector<int16_t> samples;
};

Rendered Render(const Timeline& t, int runs, qx::Speaker speaker = qx::kDefaultSpeaker,
                bool edges = true) {
  Rendered best;
  for (int run = 0; run < runs; ++run) {
    Sink sink(run == 0);
    qx::AudioRenderer renderer(t.pass_rate, speaker);
    renderer.prepare();  // its set-up is measured apart
    renderer.set_edge_path(edges);
    renderer.set_output(&sink);
    const double start = CpuSeconds();
    Replay(t, renderer);
    best.cpu = std::min(best.cpu, CpuSeconds() - start);
    if (run == 0) best.samples = std::move(sink.kept);
  }
  return best;
}

constexpr qx::Speaker kFlat = qx::Speaker::flat;

// Edges of the five streams of slots (one for each slot of a pass).
int64_t VoiceEdges(const Timeline& t) {
  int64_t edges = 0;
  uint8_t last[5] = {};
  for (const Timeline::Event& e : t.events)
    for (size_t i = 0; i < e.count; ++i) {
      uint8_t& stream = last[(e.from + i) % 5];
      edges += t.levels[e.first + i] != stream;
      stream = t.levels[e.first + i];
    }
  return edges;
}

// The fastest of several renderings of one timeline, by the slot filters
// alone (the renderer as it was) and with the voices' edges, taking turns.
void Speed(const char* what, const Timeline& t) {
  constexpr int kRounds = 3, kRuns = 3;
  double slots = 1e9, edges = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    slots = std::min(slots, Render(t, kRuns, qx::kDefaultSpeaker, false).cpu);
    edges = std::min(edges, Render(t, kRuns).cpu);
  }
  const double audio_s = t.seconds();
  std::printf(
      "%s, R %d, %.1f s of audio, %lld voice edges: slot filters alone %.4f s CPU (%.0f s audio "
      "per CPU s), with the voices' edges %.4f s (%.0f s per CPU s): %.1f times as fast\n",
      what, t.pass_rate, audio_s, static_cast<long long>(VoiceEdges(t)), slots, audio_s / slots,
      edges, audio_s / edges, slots / edges);
}

Timeline AccordTimeline(int pass_rate, int repeats, uint16_t units) {
  qx::test::ProgramRig h(qx::test::RigStart::Fresh, {.pass_rate = pass_rate});
  Timeline t;
  t.listen(h.m());
  h.m().pause_ms(10);
  h.q().sound.Tempo = 4056;
  for (int i = 0; i < repeats; ++i) qx::MixVoices(h.q(), 1437, 2153, 2874, 4306, 5748, units);
  h.m().pause_ms(100);
  h.m().audio().flush_slots();
  return t;
}

Timeline RoundTimeline() {
  qx::test::ProgramRig rig;
  Timeline t;
  t.listen(rig.m());
  rig.run_rounds(1);
  rig.m().audio().flush_slots();
  return t;
}

// The program's loop and the renderer together, as a recording runs them.
void EndToEnd(int pass_rate) {
  qx::test::ProgramRig h(qx::test::RigStart::Fresh, {.pass_rate = pass_rate});
  Sink sink(false);
  h.m().audio().set_output(&sink);
  h.q().sound.Tempo = 4056;
  const double start = CpuSeconds();
  for (int i = 0; i < 20; ++i) qx::MixVoices(h.q(), 1437, 2153, 2874, 4306, 5748, 48);
  h.m().audio().finish();
  const double cpu = CpuSeconds() - start;
  const double audio_s = double(sink.count()) / qx::kAudioRate;
  std::printf(
      "end to end (mixer loop and renderer), R %d: %.1f s of audio in %.3f s CPU: %.0f s "
      "audio per CPU s\n",
      pass_rate, audio_s, cpu, audio_s / cpu);
}

// Components the ideal signal lacks, in the flat rendering of each.
void AliasFloor(int pass_rate) {
  const Timeline t = AccordTimeline(pass_rate, 1, 30);
  const Rendered slots = Render(t, 1, kFlat, false), edges = Render(t, 1, kFlat);
  const qx::SpeakerModel flat(kFlat, qx::kAudioRate);
  for (double clean_db : {-80.0, -110.0}) {
    const auto floor = [&](const Rendered& r) {
      return qx::test::MeasureAliasFloor(
          t.levels, t.first_slot_tick, 5ull * uint64_t(pass_rate), r.samples, 0.5,
          [&flat](double hz) { return flat.response(hz); }, clean_db);
    };
    const auto before = floor(slots), now = floor(edges);
    std::printf(
        "alias floor, R %d, where the ideal signal is below %.0f dB: slot filters alone %.1f dB "
        "(at %.0f Hz), with the voices' edges %.1f dB (at %.0f Hz)\n",
        pass_rate, clean_db, before.floor_db, before.floor_hz, now.floor_db, now.floor_hz);
  }
}

// A cue tone alone, its spurs measured as the tone test measures them.
void CueSpurs(uint16_t hz) {
  qx::test::ProgramRig h;
  Timeline t;
  t.listen(h.m());
  h.m().pause_ms(7);  // the tone starts between ticks of the output
  qx::Cue(h.q(), hz, 1200);
  h.m().audio().flush_slots();
  const double f0 = double(qx::kPitClock) / (qx::kPitClock / hz);
  const auto spur = qx::test::StrongestNonHarmonic(Render(t, 1, kFlat).samples, 9600, f0);
  std::printf(
      "cue tone of %u Hz, strongest component that is no harmonic, against the fundamental: "
      "%.1f dB (at %.0f Hz, flat)\n",
      unsigned(hz), spur.db, spur.hz);
}

// The Accord of the test that the speaker comes to rest: the demonstration's
// first traced one (its bass at 65 Hz), then 100 ms of silence.
Timeline AccordThenRest() {
  qx::test::ProgramRig h;
  Timeline t;
  t.listen(h.m());
  h.q().sound.Tempo = 4056;
  qx::MixVoices(h.q(), 71, 142, 359, 427, 570, 6);
  h.m().pause_ms(100);
  h.m().audio().flush_slots();
  return t;
}

// The loudest output while the speaker should be at rest: from 30 ms after
// each run of the mixer that sounded (an Accord) to the next sound (a slot
// at level 1 or the speaker held high), less the 2 ms the filters look
// ahead, or to the end of the timeline. `gaps` counts the stretches.
int RestPeak(const Timeline& t, const std::vector<int16_t>& audio, int* gaps = nullptr) {
  const double ticks_per_second = 5.0 * t.pass_rate;
  const auto sample = [&](double tick) {
    return size_t(std::ceil(tick / ticks_per_second * 48000));
  };
  const double after = 0.030 * ticks_per_second, ahead = 0.002 * ticks_per_second;
  bool resting = false;  // since the end of an Accord, nothing sounded
  uint64_t accord_end = 0;
  int peak = 0, count = 0;
  const auto rest = [&](double to) {
    if (!resting) return;
    const size_t from = sample(double(accord_end) + after),
                 end = std::min(sample(to), audio.size());
    if (from >= end) return;
    for (size_t i = from; i < end; ++i) peak = std::max(peak, std::abs(int(audio[i])));
    ++count;
  };
  for (const Timeline::Event& e : t.events) {
    if (e.count > 0) {
      const auto first = t.levels.begin() + std::ptrdiff_t(e.first);
      const auto high = std::find(first, first + std::ptrdiff_t(e.count), uint8_t{1});
      if (high == first + std::ptrdiff_t(e.count)) continue;  // silent slots: rest goes on
      rest(double(e.from) + double(high - first) - ahead);
      accord_end = e.from + e.count;
      resting = true;
    } else if (e.port61 & 0x02) {  // the speaker held high, or a tone
      rest(double(e.from) - ahead);
      resting = false;
    }
  }
  uint64_t end = 0;
  for (const Timeline::Event& e : t.events)
    end = std::max(end, e.count ? e.from + e.count : e.tick);
  rest(double(end));
  if (gaps) *gaps = count;
  return peak;
}

std::string Dbfs(int peak) {
  if (peak == 0) return "silent (every sample 0)";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f dBFS", qx::test::Db(peak / 32768.0));
  return text;
}

void RestAfterAccords(const char* what, const Timeline& t) {
  const auto cone = Render(t, 1).samples;
  const auto flat = Render(t, 1, kFlat).samples;
  int gaps = 0;
  const int cone_peak = RestPeak(t, cone, &gaps);
  const std::string where = gaps > 1 ? " (" + std::to_string(gaps) + " rests)" : "";
  std::printf("%s%s, peak: %s (cone), %s (flat)\n", what, where.c_str(), Dbfs(cone_peak).c_str(),
              Dbfs(RestPeak(t, flat)).c_str());
}

std::string Size(size_t bytes) {
  char text[32];
  if (bytes >= 1000000)
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
  else
    std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / 1e3);
  return text;
}

void SetUp(int pass_rate) {
  const double start = CpuSeconds();
  qx::AudioRenderer renderer(pass_rate);
  renderer.prepare();
  const double end = CpuSeconds();
  std::printf("set-up, R %d: %.1f ms (%s of tables)\n", pass_rate, 1000 * (end - start),
              Size(renderer.table_bytes()).c_str());
}

}  // namespace

int main() {
  for (int rate : kPassRates) Speed("five-voice Accord", AccordTimeline(rate, 20, 48));
  const Timeline round = RoundTimeline();
  Speed("whole round's timeline", round);
  for (int rate : kPassRates) EndToEnd(rate);
  for (int rate : kPassRates) AliasFloor(rate);
  // The cue tones the program plays (its transposition, load and menu cues,
  // tempo ticks) and the tone whose harmonics lie near the Nyquist frequency.
  for (int hz : {64, 100, 200, 215, 229, 300, 500, 600, 800, 1000, 1500, 2000, 3000, 4056, 5183})
    CueSpurs(uint16_t(hz));
  RestAfterAccords("rest from 30 to 100 ms after one Accord, its bass at 65 Hz", AccordThenRest());
  RestAfterAccords(
      "rest from 30 ms after an Accord to the next sound, the loudest over a whole round", round);
  for (int rate : kPassRates) SetUp(rate);
  for (int rate : {48000, 1000000}) SetUp(rate);
  return 0;
}
