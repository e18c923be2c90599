// SPDX-License-Identifier: MIT
#include "web/web_host.h"

#include <emscripten.h>

#include <cstring>

#include "platform/hosts/pc_keys.h"
#include "platform/machine/machine.h"

namespace qx {

// The page's side (the host object of web/page/page.js, Module.qxPage) of what the host does.
// clang-format off
EM_JS(double, QxWallMs, (), { return performance.now(); });
// Rows [first_row, end_row) of the picture as RGBA, shown at virtual time virtual_ms.
EM_JS(void, QxDraw, (const uint8_t* rgba, int first_row, int end_row, double virtual_ms), {
  Module.qxPage.draw(HEAPU8.subarray(rgba, rgba + (end_row - first_row) * 2560), first_row,
                     virtual_ms);
});
// rendered_at: the samples' place in the rendering, or -1 (the cushion).
EM_JS(void, QxSendAudio, (const int16_t* samples, int count, double rendered_at), {
  Module.qxPage.sendAudio(HEAP16.slice(samples >> 1, (samples >> 1) + count), rendered_at);
});
// Writes {samples the device has taken, wall ms of that report} and returns
// 1 when it reported anything since the last call.
EM_JS(int, QxAudioReport, (double* out), {
  var report = Module.qxPage.audioReport();
  if (!report) return 0;
  HEAPF64[out >> 3] = report.taken;
  HEAPF64[(out >> 3) + 1] = report.wall;
  return 1;
});
// The kind of the next input event (0 none, 1 key down, 2 key up, 3 focus
// lost), with the key's KeyboardEvent.code in `code`.
EM_JS(int, QxNextInput, (char* code, int size), {
  var event = Module.qxPage.nextInput();
  if (!event) return 0;
  stringToUTF8(event.code || "", code, size);
  return event.kind;
});
// clang-format on

namespace {

constexpr int kRowBytes = kScreenWidth * 4;
// Sleep at most this long at a time, so the sound device's reports keep
// the pace exact (a frame is 14.3 ms).
constexpr double kMaxSliceMs = 20.0;
// A program that runs behind the clock still gives the page its turn this
// often, so the picture and the page stay live.
constexpr double kMaxBusyMs = 30.0;

enum InputKind { kNoInput = 0, kKeyDown = 1, kKeyUp = 2, kFocusLost = 3 };

}  // namespace

WebHost::WebHost(bool audio) : audio_(audio) {}

void WebHost::begin() {
  if (started_) return;
  started_ = true;
  last_yield_ms_ = QxWallMs();
  pacer_.start(last_yield_ms_, audio_);
  // The cushion of silence goes first: the lag is laid down before the first
  // sound. It has no place in the rendering. begin() runs before any sound is
  // queued, so outgoing_ still holds its zeros.
  for (size_t left = audio_ ? pacer_.cushion_samples() : 0; left > 0;) {
    const size_t n = left < kOutgoing ? left : kOutgoing;
    QxSendAudio(outgoing_, int(n), -1);
    left -= n;
  }
}

// A message holds the last outgoing_count_ samples rendered.
void WebHost::send_sound(size_t at_least) {
  if (outgoing_count_ == 0 || outgoing_count_ < at_least) return;
  QxSendAudio(outgoing_, int(outgoing_count_), double(rendered_ - outgoing_count_));
  outgoing_count_ = 0;
}

void WebHost::report_consumption() {
  double report[2];
  if (audio_ && QxAudioReport(report)) pacer_.consumed(report[1], uint64_t(report[0]));
}

// Holds the virtual clock to the sound the page has played (or to the wall
// clock without sound), sleeping in the browser's event loop meanwhile.
void WebHost::wait_until_due(const Machine& machine) {
  begin();
  report_consumption();
  pacer_.hurry(!machine.in_graphics());
  for (;;) {
    const double now = QxWallMs();
    const double remaining = pacer_.wall_ms_for(machine.now_ms(), now) - now;
    if (remaining < 1.0) {
      if (now - last_yield_ms_ >= kMaxBusyMs) {
        send_sound(kSendSamples);
        emscripten_sleep(0);
        last_yield_ms_ = QxWallMs();
      }
      return;
    }
    send_sound(kSendSamples);
    emscripten_sleep(unsigned(remaining < kMaxSliceMs ? remaining : kMaxSliceMs));
    last_yield_ms_ = QxWallMs();
    report_consumption();
  }
}

void WebHost::take_input(Machine& machine) {
  char code[32];
  for (;;) {
    const int kind = QxNextInput(code, int(sizeof code));
    if (kind == kNoInput) return;
    if (kind == kFocusLost) {
      machine.release_all_keys();
      continue;
    }
    // A held key repeats as further make codes, as the keyboard's typematic does.
    if (const uint8_t scan = PcScanCodeForDomCode(code))
      machine.key_event(kind == kKeyUp ? uint8_t(scan | scan::kReleaseBit) : scan);
  }
}

void WebHost::on_time(Machine& machine) {
  machine_ = &machine;
  wait_until_due(machine);
  take_input(machine);
  if (picture_new_) draw();
}

void WebHost::present(const uint8_t* indices, const uint8_t* palette16, uint64_t) {
  std::memcpy(indices_, indices, sizeof indices_);
  std::memcpy(palette_, palette16, sizeof palette_);
  picture_new_ = true;
}

void WebHost::show(const uint8_t* indices, const uint8_t* palette16) {
  present(indices, palette16, 0);
  draw();
}

// Only the band of rows that changed goes to the canvas.
void WebHost::draw() {
  picture_new_ = false;
  const bool all = !shown_any_ || std::memcmp(palette_, shown_palette_, sizeof palette_) != 0;
  int first = kScreenHeight, end = 0;
  for (int row = 0; row < kScreenHeight; ++row) {
    const size_t at = size_t(row) * kScreenWidth;
    if (!all && std::memcmp(indices_ + at, shown_ + at, kScreenWidth) == 0) continue;
    if (row < first) first = row;
    end = row + 1;
  }
  if (first >= end) return;
  uint8_t colours[16][4];
  for (int i = 0; i < 16; ++i) {
    EgaToRgb(palette_[i], colours[i]);
    colours[i][3] = 255;
  }
  const size_t from = size_t(first) * kScreenWidth, to = size_t(end) * kScreenWidth;
  for (size_t i = from; i < to; ++i) std::memcpy(rgba_ + 4 * i, colours[indices_[i] & 15], 4);
  std::memcpy(shown_ + from, indices_ + from, to - from);
  std::memcpy(shown_palette_, palette_, sizeof palette_);
  shown_any_ = true;
  QxDraw(rgba_ + size_t(first) * kRowBytes, first, end, machine_ ? machine_->now_ms() : 0.0);
}

void WebHost::audio(const int16_t* samples, size_t count) {
  if (!wants_audio()) return;
  begin();
  while (count > 0) {
    // Each sample goes with its place in the rendering, which the page's
    // test compares against the recorder's.
    const size_t n = count < kOutgoing ? count : kOutgoing;
    if (outgoing_count_ + n > kOutgoing) send_sound();
    std::memcpy(outgoing_ + outgoing_count_, samples, n * sizeof samples[0]);
    outgoing_count_ += n;
    pacer_.queued(n);
    rendered_ += n;
    samples += n;
    count -= n;
  }
}

// While the mixer plays (interrupts off), nothing else waits: the sound sets
// the pace here.
void WebHost::keep_pace(Machine& machine) { wait_until_due(machine); }

}  // namespace qx
