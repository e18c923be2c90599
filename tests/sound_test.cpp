// SPDX-License-Identifier: MIT
// The sound subsystem seen from outside: the classes a machine's speed
// gives, the mixer's speaker writes, pitch lookup, the PitchBox, the tempo
// dialog driven by key bytes, and the cue tones' timing.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "editing/tempo_dialog.h"
#include "editing/transposition.h"
#include "platform/hosts/headless_host.h"
#include "platform/machine/font8x8.h"
#include "platform/machine/machine.h"
#include "screen/messages.h"
#include "shell/program_state.h"
#include "sound/cues.h"
#include "sound/mixer.h"
#include "sound/pitch.h"
#include "tests/audio_analysis.h"
#include "tests/support/program_rig.h"

namespace qx {
namespace {

using Increments = std::array<uint16_t, 5>;

using test::ProgramRig;
using test::RigStart;

// The mixer's calls as the log kept them.
std::vector<Increments> Mixes(const ProgramRig& r) {
  // Only the increments are kept, in call order, so a test can compare one call's five voices in
  // one expectation; units and tempo stay in the log entry.
  std::vector<Increments> out;
  for (const test::EventLog::Mix& mix : r.log.mixes) out.push_back(mix.increments);
  return out;
}

// Each row follows the whole chain: the pass rate gives SpeedCount, the count gives the class, and
// the class gives Tempo and Transposition. With a timer clock near 1.19 MHz, 5000 passes a second
// count to about 2197, which lies between 1501 and 2600 and so is class 2.
TEST(SpeedClass, CalibrationSortsTheMachineAndSetsItsTempoAndTransposition) {
  struct Case {
    int pass_rate, speed_class;
    uint16_t tempo, transposition;
  };
  for (const Case& c :
       {Case{60200, 13, 4056, 3}, Case{5000, 2, 756, 48}, Case{3000, 1, 500, 100}}) {
    SCOPED_TRACE(c.pass_rate);
    ProgramRig r(RigStart::OnScreen, {.pass_rate = c.pass_rate});
    ChooseSpeedDefaults(r.q());
    // Counting passes in one timer tick: eight per mixer pass.
    const double expected_count = 8.0 * c.pass_rate * 65536 / kPitClock;
    // The count comes from a simulated timing loop, so it may miss the ideal value by a pass or
    // two; the rates chosen lie far enough from the class limits for that not to matter.
    EXPECT_NEAR(double(r.q().sound.SpeedCount), expected_count, 2.0);
    EXPECT_EQ(r.q().sound.SpeedClass, c.speed_class);
    EXPECT_EQ(r.q().sound.Tempo, c.tempo);
    EXPECT_EQ(r.q().sound.Transposition, c.transposition);
    // The click first: five voices on 50 for one unit of Tempo 1000.
    ASSERT_EQ(r.log.mixes.size(), 1u);
    EXPECT_EQ(Mixes(r)[0], (Increments{50, 50, 50, 50, 50}));
    EXPECT_EQ(r.log.mixes[0].units, 1);
    EXPECT_EQ(r.log.mixes[0].tempo, 1000);
    EXPECT_TRUE(r.m().interrupts_enabled());
    // Editing starts one semitone up.
    PrepareWorkIncrementTable(r.q());
    // The slowest row goes from 100 to 101 here, so ChangeTransposition itself has no ceiling at
    // 50; that limit shows only in the keys of the tempo dialog.
    ChangeTransposition(r.q(), true);
    EXPECT_EQ(r.q().sound.Transposition, c.transposition + 1);
  }
}

TEST(SpeedClass, CountBoundaries) {
  // Each limit appears as the last count of one class and the first of the next, so an off-by-one
  // comparison fails. The largest 32-bit count must still land in class 13.
  const std::pair<uint32_t, int> cases[] = {{0, 1},      {1500, 1},   {1501, 2},       {2600, 2},
                                            {2601, 3},   {10100, 7},  {10101, 8},      {18000, 12},
                                            {18001, 13}, {70000, 13}, {0xFFFFFFFF, 13}};
  for (auto [count, speed_class] : cases) EXPECT_EQ(ChooseSpeedClass(count), speed_class) << count;
}

// Slot levels as rendered, and whether interrupts were ever on meanwhile.
struct SlotWatch {
  explicit SlotWatch(ProgramRig* r) : rig(r) {}
  ProgramRig* rig;
  std::vector<uint8_t> levels;
  bool interrupts_seen = false;
  uint16_t tempo_after_first_chunk = 0;  // 0: leave the Tempo alone
  // The tap takes a plain function and a context pointer, hence a static member that casts the
  // context back to its SlotWatch. The watch must stay alive while the tap is set and slots are
  // rendered.
  static void Take(void* context, const uint8_t* data, int count) {
    auto& self = *static_cast<SlotWatch*>(context);
    // Empty levels mark the first chunk, so this test must come before the insert below; after it
    // the Tempo would never be changed.
    if (self.levels.empty() && self.tempo_after_first_chunk)
      self.rig->q().sound.Tempo = self.tempo_after_first_chunk;
    self.levels.insert(self.levels.end(), data, data + count);
    // Sampled once per chunk and accumulated, so a single chunk rendered with interrupts on is
    // enough to leave the flag set.
    self.interrupts_seen |= self.rig->m().interrupts_enabled();
  }
};

// Slot levels of one MixVoices call.
std::vector<uint8_t> Slots(ProgramRig& r, Increments i, uint16_t tempo, uint16_t units) {
  // Also checks what has to hold for any call: five slots a pass, Tempo passes a unit and one
  // clock tick a slot. Tempo 100 for 3 units is thus 1500 ticks.
  SlotWatch slots(&r);
  r.m().audio().set_slot_tap(&SlotWatch::Take, &slots);
  r.q().sound.Tempo = tempo;
  const uint64_t start = r.m().now_ticks();
  MixVoices(r.q(), i[0], i[1], i[2], i[3], i[4], units);
  EXPECT_EQ(r.m().now_ticks() - start, 5ull * tempo * units);
  EXPECT_EQ(r.m().in_port61(), 0x48);  // at rest afterwards
  EXPECT_TRUE(r.m().interrupts_enabled());
  EXPECT_FALSE(slots.interrupts_seen);
  // The rig belongs to the caller and outlives the local watch, so the tap must go before the
  // return or later rendering would write through a dead pointer.
  r.m().audio().set_slot_tap(nullptr, nullptr);
  return slots.levels;
}

TEST(Mixer, EachPassWritesVoices54231) {
  // A step of 32768 toggles its voice every pass, high first; its slot in
  // the pass shows the order of the writes.
  const int slot_of_voice[6] = {0, 4, 2, 3, 1, 0};
  for (int v = 1; v <= kVoices; ++v) {
    SCOPED_TRACE(v);
    ProgramRig r(RigStart::OnScreen);
    Increments i{};
    i[size_t(v - 1)] = 32768;
    // Tempo 3 for 2 units is 6 passes, hence the 30 slots; an even pass has one high slot and an
    // odd pass none.
    const auto levels = Slots(r, i, 3, 2);
    ASSERT_EQ(levels.size(), 30u);
    for (int pass = 0; pass < 6; ++pass)
      for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(levels[size_t(5 * pass + slot)],
                  slot == slot_of_voice[v] && pass % 2 == 0 ? 1 : 0)
            << "pass " << pass << " slot " << slot;
  }
}

TEST(Mixer, SilenceAndTheStartupClick) {
  ProgramRig r(RigStart::OnScreen);
  for (uint8_t level : Slots(r, {0, 0, 0, 0, 0}, 100, 3)) ASSERT_EQ(level, 0);
  // Steps of 50 reach 32768 in pass 656: from then on every write is high.
  const auto click = Slots(r, {50, 50, 50, 50, 50}, 1000, 1);
  ASSERT_EQ(click.size(), 5000u);
  for (size_t n = 0; n < click.size(); ++n) ASSERT_EQ(click[n], n >= 5 * 655 ? 1 : 0) << n;
}

TEST(Mixer, TakesTheTempoAfreshForEachUnit) {
  // The Tempo changes while the first unit plays (after the first chunk of
  // slots is rendered): the later units use the new value.
  ProgramRig r(RigStart::OnScreen);
  SlotWatch slots(&r);
  slots.tempo_after_first_chunk = 500;
  r.m().audio().set_slot_tap(&SlotWatch::Take, &slots);
  r.q().sound.Tempo = 1000;
  // The total is 10000 slots. A Tempo read once for the whole call would give 15000, and one
  // applied in the middle of a unit would cut the first unit short of its 5000.
  MixVoices(r.q(), 0, 0, 0, 0, 0, 3);
  EXPECT_EQ(slots.levels.size(), 5u * (1000 + 500 + 500));
}

// The pause takes 7 * 301 = 2107 ticks, so the mixer starts away from tick zero. Without a limit,
// three units of 20280 ticks follow. A limit of 50 ms is tick 15050, which falls inside the first
// unit, so the exception skips the second call.
TEST(Mixer, UnheardTimePassesAsHeardTimeDoes) {
  // Nobody listening, the loop's time passes at once: the clock and the
  // port end where slot-by-slot writing leaves them, and a recorder limit
  // inside the call stops it at the same tick either way.
  for (const int64_t stop_ms : {-1, 50}) {
    SCOPED_TRACE(stop_ms);
    uint64_t ticks[2] = {}, ports[2] = {};
    // The flag doubles as the array index: 0 holds the unheard run and 1 the heard one. Each run
    // needs a rig of its own so that both clocks start alike.
    for (const bool heard : {false, true}) {
      SCOPED_TRACE(heard);
      ProgramRig r(RigStart::Fresh, {.stop_at_ms = stop_ms});
      Machine& machine = r.m();
      test::SlotCapture slots;
      if (heard) machine.audio().set_slot_tap(&test::SlotCapture::Take, &slots);
      machine.pause_ms(7);
      r.q().sound.Tempo = 4056;
      try {
        MixVoices(r.q(), 1437, 2153, 2874, 4306, 5748, 2);  // 135 ms
        MixVoices(r.q(), 89, 0, 0, 0, 3, 1);
      } catch (const RecordingLimit&) {
      }
      ticks[heard] = machine.now_ticks();
      ports[heard] = machine.in_port61();
    }
    EXPECT_EQ(ticks[0], ticks[1]);
    EXPECT_EQ(ports[0], ports[1]);
    EXPECT_EQ(ticks[0], stop_ms < 0 ? 2107 + 5ull * 4056 * 3 : 50ull * 301);
  }
}

TEST(Pitch, IncrementTableRisesBySemitones) {
  for (int i = 1; i < 95; ++i) {
    const double ratio = double(IncrementTable[i]) / IncrementTable[i - 1];
    // The table holds whole numbers, and near its low end one unit is over 2 % of the value (1 in
    // 44), so the ratio to the next semitone can only be held loosely to the twelfth root of 2.
    EXPECT_NEAR(ratio, 1.0595, 0.04) << i;
  }
  // From entry 72 up each value is exactly twice the one an octave below, so here rounding leaves
  // no slack at all.
  for (int i = 72; i < 95; ++i) EXPECT_EQ(IncrementTable[i], 2 * IncrementTable[i - 12]) << i;
  EXPECT_EQ(IncrementTable[0], 44);
  EXPECT_EQ(IncrementTable[41], 479);
  EXPECT_EQ(IncrementTable[94], 10240);
}

// The entry looked up is transposition plus position: 4 + 37 is entry 41, which is 479. The last
// entry is 94, so 38 + 56 still sounds while 39 + 56 and 45 + 50 are silent. Position 0 falls on
// the entry at the transposition itself, which is kept at zero.
TEST(Pitch, LookupWithTheSilenceEntryAndNothingAboveTheTable) {
  struct Case {
    uint16_t transposition;
    int position;
    uint16_t increment;
  };
  const Case cases[] = {
      {4, 0, 0},       {4, 1, 59},  {4, 37, 479},    {4, 56, 1437}, {5, 1, 63},
      {38, 56, 10240}, {39, 56, 0}, {45, 49, 10240}, {45, 50, 0},   {101, 1, 0},
      {101, 56, 0},    {118, 0, 0}, {200, 0, 0},
  };
  for (const Case& c : cases) {
    ProgramRig r(RigStart::OnScreen);
    r.q().sound.Transposition = c.transposition;
    PrepareWorkIncrementTable(r.q());
    EXPECT_EQ(PitchIncrement(r.q(), c.position), c.increment)
        << "T " << c.transposition << " p " << c.position;
  }
}

TEST(Pitch, RaisingTheTranspositionMovesTheSilenceEntry) {
  ProgramRig r(RigStart::OnScreen);
  r.q().sound.Transposition = 4;
  PrepareWorkIncrementTable(r.q());
  EXPECT_EQ(r.q().sound.WorkIncrementTable[4], 0);
  // No second PrepareWorkIncrementTable is needed: the step itself puts 56 back into entry 4 and
  // clears entry 5. If the old entry stayed zero, a later step down would leave a silent note in
  // the scale.
  ChangeTransposition(r.q(), true);
  EXPECT_EQ(r.q().sound.Transposition, 5);
  EXPECT_EQ(r.q().sound.WorkIncrementTable[4], 56);
  EXPECT_EQ(r.q().sound.WorkIncrementTable[5], 0);
  EXPECT_EQ(PitchIncrement(r.q(), 1), 63);
  EXPECT_EQ(PitchIncrement(r.q(), 0), 0);
}

// The rows cover ordinary notes, a rest, a transposition beyond the table and one that straddles
// its end. At 45, position 48 reads entry 93 (9664) and 49 reads entry 94 (10240), while 50 and 56
// fall past the end and are silent.
TEST(Playback, PlayAccordPassesEachVoiceAndTheLengthOfItsDuration) {
  struct Case {
    uint16_t transposition;
    std::array<uint8_t, 5> positions;
    uint8_t code;
    Increments increments;
  };
  const Case cases[] = {
      {4, {37, 0, 1, 56, 20}, 3, {479, 0, 59, 1437, 179}},
      {0, {0, 0, 0, 0, 0}, 10, {0, 0, 0, 0, 0}},  // a rest
      {101, {1, 30, 56, 0, 12}, 1, {0, 0, 0, 0, 0}},
      {45, {49, 50, 56, 0, 48}, 7, {10240, 0, 0, 0, 9664}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transposition);
    ProgramRig r(RigStart::OnScreen);
    r.q().sound.Transposition = c.transposition;
    PrepareWorkIncrementTable(r.q());
    r.q().sound.Tempo = 300;
    r.q().score.CurrentBlock = 2;
    for (int v = 1; v <= kVoices; ++v) r.q().score.pitch(v, 24) = c.positions[size_t(v - 1)];
    r.q().score.duration(24) = c.code;
    const uint64_t start = r.m().now_ticks();
    PlayAccord(r.q(), 24);
    ASSERT_EQ(r.log.mixes.size(), 1u);
    EXPECT_EQ(Mixes(r)[0], c.increments);
    // Units for each duration code, with entry 0 a filler. Code 3 is 24 units, so at Tempo 300 it
    // takes 5 * 300 * 24 = 36000 ticks; a rest takes its full time too.
    const uint16_t lengths[11] = {0, 48, 32, 24, 16, 12, 8, 6, 4, 3, 2};
    EXPECT_EQ(r.log.mixes[0].units, lengths[c.code]);
    EXPECT_EQ(r.m().now_ticks() - start, 5ull * 300 * lengths[c.code]);
  }
}

// Voices 2 and 5 hold positions 32 and 35, which with transposition 4 are entries 36 and 39.
// Duration code 1 would be 48 units in playback, but a preview lasts 2 units at 2560, and the
// song's own Tempo must be back afterwards.
TEST(Playback, PreviewPlaysOnlyEnabledVoicesAtPreviewTempo) {
  ProgramRig r(RigStart::OnScreen);
  r.q().sound.Transposition = 4;
  PrepareWorkIncrementTable(r.q());
  r.q().sound.Tempo = 4056;
  r.q().score.CurrentColumn = 5;
  for (int v = 1; v <= kVoices; ++v) {
    r.q().score.pitch(v, 5) = uint8_t(30 + v);
    r.q().score.VoiceEnabled[v] = v == 2 || v == 5;
  }
  r.q().score.duration(5) = 1;
  const uint64_t start = r.m().now_ticks();
  PreviewAccord(r.q());
  ASSERT_EQ(r.log.mixes.size(), 1u);
  EXPECT_EQ(Mixes(r)[0], (Increments{0, IncrementTable[36], 0, 0, IncrementTable[39]}));
  EXPECT_EQ(r.log.mixes[0].tempo, 2560);
  EXPECT_EQ(r.log.mixes[0].units, 2);
  EXPECT_EQ(r.m().now_ticks() - start, 5ull * 5120);
  EXPECT_EQ(r.q().sound.Tempo, 4056);
}

// The tone is 16 Hz times the new transposition: 101 gives 1616 and 9 gives 144. The final 0 is
// the tone being stopped, and it is logged even when the tone was too low to start.
TEST(Transposition, PitchBoxShowsTheValueCutToTwoCharactersAndSoundsIt) {
  struct Case {
    uint16_t from;
    bool up;
    const char* shown;
    std::vector<uint32_t> tones;
  };
  const Case cases[] = {
      {100, true, "10", {1616, 0}},
      {3, true, "4", {64, 0}},
      {10, false, "9", {144, 0}},
      {2, false, "1", {0}},  // 16 Hz: too low to start a tone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ProgramRig r(RigStart::OnScreen);
    r.q().sound.Transposition = c.from;
    PrepareWorkIncrementTable(r.q());
    r.m().set_fill_style(1, 7);
    // Wider and taller than the box, so that the pixels just left and right of it, at 381 and 404,
    // prove that the box stays within its own columns.
    r.m().bar(370, 5, 420, 40);  // something for the box to cover
    const uint64_t start = r.m().now_ticks();
    ChangeTransposition(r.q(), c.up);
    EXPECT_EQ(r.m().now_ticks() - start, 60 * (r.m().ticks_per_second() / 1000));
    EXPECT_EQ(r.log.tones, c.tones);
    const int length = int(std::string(c.shown).size());
    for (int y = 12; y <= 34; ++y)
      for (int x = 382; x <= 403; ++x) {
        uint8_t expected = 1;
        // Division truncates toward zero, so x = 382 also gives cell 0; the separate test for x >=
        // 384 keeps the two margin columns out of the first character. The cell and row tests must
        // come before the font lookup, which they keep within its bounds.
        const int cell = (x - 384) / 8;
        if (x >= 384 && cell < length && y >= 19 && y < 27 &&
            (kFont8x8[uint8_t(c.shown[cell])][y - 19] & (0x80 >> ((x - 384) % 8))))
          expected = 14;
        ASSERT_EQ(r.pixel(1, x, y), expected) << x << "," << y;
      }
    EXPECT_EQ(r.pixel(1, 381, 20), 7);
    EXPECT_EQ(r.pixel(1, 404, 20), 7);
  }
}

// Tempo moves by 64: a step is taken at 5112 and at 256, but refused at 5176 and at 192.
// Transposition is not raised from 50 or above nor lowered from 0, yet 101 may still come down to
// 100. A refused key sounds nothing.
TEST(TempoDialog, KeysStepTheTempoAndTranspositionWithinTheirLimits) {
  // Arrows arrive as a zero byte and then a scan code. These codes equal the letters M, K, H and
  // P, which is why the rows send those letters without the zero and expect the same steps.
  constexpr uint8_t kRight = 0x4D, kLeft = 0x4B, kUp = 0x48, kDown = 0x50, kEsc = 27;
  struct Case {
    const char* name;
    uint16_t tempo, transposition;
    std::vector<uint8_t> keys;
    uint16_t end_tempo, end_transposition;
    std::vector<uint32_t> tones;
  };
  // A step right sounds the new Tempo (5176), a step left the Tempo before the step (256, ending
  // at 192). Transposition steps sound 16 Hz times the new value, as in the PitchBox.
  const Case cases[] = {
      {"right at 5112", 5112, 4, {0, kRight, 0, kRight, kEsc}, 5176, 4, {5176, 0}},
      {"M at 5112", 5112, 4, {'M', 'M', kEsc}, 5176, 4, {5176, 0}},
      {"left at 256", 256, 4, {0, kLeft, 0, kLeft, kEsc}, 192, 4, {256, 0}},
      {"K at 256", 256, 4, {'K', 'K', kEsc}, 192, 4, {256, 0}},
      {"up at 50", 4056, 50, {0, kUp, 'H', kEsc}, 4056, 50, {}},
      {"down at 0", 4056, 0, {0, kDown, 'P', kEsc}, 4056, 0, {}},
      {"up and down", 4056, 3, {0, kUp, 'H', 0, kDown, kEsc}, 4056, 4, {64, 0, 80, 0, 64, 0}},
      {"P from 101", 4056, 101, {'P', 'H', kEsc}, 4056, 100, {1600, 0}},
      {"other keys", 4056, 4, {'x', 0, 0x47, 13, kEsc}, 4056, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig r(RigStart::OnScreen);
    r.q().sound.Tempo = c.tempo;
    r.q().sound.Transposition = c.transposition;
    PrepareWorkIncrementTable(r.q());
    // The TempoBar as it stands.
    r.m().set_fill_style(1, 9);
    // Drawn by hand because the dialog is entered without the screen that would show the bar.
    // Tempo 5112 ends it at column 302, and one step right must end it at 303.
    r.m().bar(223, 23, 223 + c.tempo / 64, 32);
    r.q().HelpContext = 4;
    r.play(c.keys);
    TempoDialog(r.q());
    EXPECT_EQ(r.q().sound.Tempo, c.end_tempo);
    EXPECT_EQ(r.q().sound.Transposition, c.end_transposition);
    EXPECT_EQ(r.log.tones, c.tones);
    EXPECT_EQ(r.q().key_reader.ScriptPosition, 0);  // every byte taken, Esc last
    EXPECT_EQ(r.q().HelpContext, 8);
    ASSERT_EQ(r.log.messages.size(), 2u);
    EXPECT_EQ(r.log.messages[0].text, msg::kTempoDialog);
    EXPECT_EQ(r.log.messages[1].text, msg::kHelpLine);
    // The bar ends at 223 + Tempo / 64, one column per step of 64.
    const int end = 223 + c.end_tempo / 64;
    for (int y = 23; y <= 32; ++y) {
      EXPECT_EQ(r.pixel(1, end, y), 9) << y;
      EXPECT_NE(r.pixel(1, end + 1, y), 9) << y;
    }
  }
}

TEST(TempoDialog, HelpContextIsSetAfterEachKeySoTheFirstReadShowsTheScreenBefore) {
  ProgramRig r(RigStart::OnScreen);
  r.q().sound.Tempo = 4056;
  r.q().HelpContext = 4;
  std::vector<uint8_t> help_contexts;  // at each key byte taken
  r.log.on_script_byte = [&](uint64_t, uint16_t) { help_contexts.push_back(r.q().HelpContext); };
  // Four bytes but three keys: the arrow takes the first two. The context turns to 8 once that key
  // is handled, so only x and Esc are read under it.
  r.play({0, 0x4D, 'x', 27});
  TempoDialog(r.q());
  // The extended key's second byte is read before the context changes too.
  EXPECT_EQ(help_contexts, (std::vector<uint8_t>{4, 4, 8, 8}));
}

// The lowest tone that starts is 19 Hz: 18 leaves neither a log entry nor a change at the port.
// With cues off the three stops are still logged as zeros, and the two cues still take their 21
// ms, so the program's timing does not depend on the setting.
TEST(Cues, TakeTheirTimeAndSoundOnlyWithSoundCues) {
  for (bool cues : {true, false}) {
    SCOPED_TRACE(cues);
    ProgramRig r(RigStart::OnScreen);
    r.q().sound.SoundCues = cues;
    CueTone(r.q(), 18);  // too low: the generator stays as it was
    EXPECT_EQ(r.m().in_port61() & 3, 0);
    CueTone(r.q(), 1000);
    // On a PC the low two bits of port 61h are the gate of timer 2 and the speaker's data line;
    // both must be set for the timer's tone to be heard.
    EXPECT_EQ(r.m().in_port61() & 3, cues ? 3 : 0);
    StopTone(r.q());
    EXPECT_EQ(r.m().in_port61() & 3, 0);
    const uint64_t start = r.m().now_ticks();
    Cue(r.q(), 2000, 20);
    Cue(r.q(), 19, 1);
    EXPECT_EQ(r.m().now_ticks() - start, 21 * (r.m().ticks_per_second() / 1000));
    EXPECT_EQ(r.m().in_port61() & 3, 0);
    const std::vector<uint32_t> expected =
        cues ? std::vector<uint32_t>{1000, 0, 2000, 0, 19, 0} : std::vector<uint32_t>{0, 0, 0};
    EXPECT_EQ(r.log.tones, expected);
    // Accords play whatever the cue setting.
    r.q().sound.Tempo = 10;
    MixVoices(r.q(), 32768, 0, 0, 0, 0, 1);
    EXPECT_EQ(r.log.mixes.size(), 1u);
  }
}

}  // namespace
}  // namespace qx
