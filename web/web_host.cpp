// SPDX-License-Identifier: MIT
#include "web/web_host.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <cerrno>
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
// The worklet, held back since the run's start, plays what it has been given.
EM_JS(void, QxStartSound, (), { Module.qxPage.startSound(); });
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
// Keeps a file in the page's storage under `name`; resolves to 0, or to 1
// when the storage is full, 2 when it refused otherwise.
EM_ASYNC_JS(int, QxStoreFile, (const char* name, const uint8_t* bytes, int size), {
  return await Module.qxPage.storeFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
// clang-format on

namespace {

constexpr int kRowBytes = kScreenWidth * 4;
// Sleep at most this long at a time, so the sound device's reports keep
// the pace exact (a frame is 14.3 ms).
constexpr double kMaxSliceMs = 20.0;
// The page's world (its input, its drawing, the worklet's reports) moves
// only while the program sleeps: a program that runs behind the clock still
// gives the page its turn this often, so the picture and the page stay live.
constexpr double kMaxBusyMs = 30.0;

enum InputKind { kNoInput = 0, kKeyDown = 1, kKeyUp = 2, kFocusLost = 3 };

enum StoreResult { kStored = 0, kStorageFull = 1 };

// The name of `path` inside `dir` when it is a file directly in it, or null.
const char* NameInFolder(const char* path, const char* dir) {
  const size_t length = std::strlen(dir);
  if (std::strncmp(path, dir, length) != 0 || path[length] != '/') return nullptr;
  const char* name = path + length + 1;
  return *name && !std::strchr(name, '/') ? name : nullptr;
}

}  // namespace

WebHost::WebHost(bool audio, const char* work_dir)
    : PacedHost({kMaxSliceMs, kMaxBusyMs}), audio_(audio), work_dir_(work_dir) {
  start(QxWallMs(), audio_);
  // The cushion of silence goes first: the lag is laid down before the first
  // sound. It has no place in the rendering. No sound is queued yet, so
  // outgoing_ still holds its zeros.
  for (size_t left = audio_ ? pacer().cushion_samples() : 0; left > 0;) {
    const size_t n = left < kOutgoing ? left : kOutgoing;
    QxSendAudio(outgoing_, int(n), -1);
    left -= n;
  }
}

double WebHost::wall_ms() { return QxWallMs(); }

int WebHost::save_file(const char* path, const void* bytes, size_t size, Replace replace) {
  const char* name = NameInFolder(path, work_dir_);
  if (!name) return ENOENT;
  struct stat info;
  if (stat(path, &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (replace == Replace::Never) return EEXIST;
  }
  const int stored = QxStoreFile(name, static_cast<const uint8_t*>(bytes), int(size));
  if (stored != kStored) return stored == kStorageFull ? ENOSPC : EACCES;
  // The page has copied the stored file into the folder already: the check
  // for a file in the way was made above, before the storage took it.
  return Host::save_file(path, bytes, size, Replace::Allowed);
}

// The browser gets its turn; the sound rendered meanwhile goes first.
void WebHost::sleep_ms(uint32_t ms) {
  send_sound(kSendSamples);
  emscripten_sleep(ms);
}

// A message holds the last outgoing_count_ samples rendered.
void WebHost::send_sound(size_t at_least) {
  if (outgoing_count_ == 0 || outgoing_count_ < at_least) return;
  QxSendAudio(outgoing_, int(outgoing_count_), double(rendered_ - outgoing_count_));
  outgoing_count_ = 0;
}

void WebHost::report_sound(double wall_ms) {
  if (!audio_) return;
  if (!playing_) {
    // While the program hurries through its start, everything it renders
    // waits in the worklet's ring; the worklet starts with all of it at the
    // first wait, so no slow stretch of the start can make it run dry.
    if (pacer().hurrying()) return;
    send_sound();
    QxStartSound();
    playing_ = true;
    pacer().started(wall_ms);
    return;
  }
  double report[2];
  if (QxAudioReport(report)) pacer().consumed(report[1], uint64_t(report[0]));
}

void WebHost::between_slices(Machine& machine, bool take_input, double) {
  if (!take_input) return;
  char code[32];
  for (;;) {
    const int kind = QxNextInput(code, int(sizeof code));
    if (kind == kNoInput) return;
    if (kind == kFocusLost)
      focus_lost(machine);
    else
      key(machine, PcScanCodeForDomCode(code), kind == kKeyUp);
  }
}

void WebHost::show(const uint8_t* indices, const uint8_t* palette16, double virtual_ms) {
  present(indices, palette16, 0);
  show_now(virtual_ms);
}

// Only the band of rows that changed goes to the canvas.
void WebHost::draw(const ShownPicture::Update& update, double virtual_ms) {
  if (update.first >= update.end) return;
  uint8_t colours[16][4];
  for (int i = 0; i < 16; ++i) {
    EgaToRgb(picture().palette()[i], colours[i]);
    colours[i][3] = 255;
  }
  const uint8_t* indices = picture().indices();
  const size_t from = size_t(update.first) * kScreenWidth, to = size_t(update.end) * kScreenWidth;
  for (size_t i = from; i < to; ++i) std::memcpy(rgba_ + 4 * i, colours[indices[i] & 15], 4);
  QxDraw(rgba_ + size_t(update.first) * kRowBytes, update.first, update.end, virtual_ms);
}

// Each sample goes with its place in the rendering, which the page's test
// compares against the recorder's.
void WebHost::queue_sound(const int16_t* samples, size_t count) {
  while (count > 0) {
    const size_t n = count < kOutgoing ? count : kOutgoing;
    if (outgoing_count_ + n > kOutgoing) send_sound();
    std::memcpy(outgoing_ + outgoing_count_, samples, n * sizeof samples[0]);
    outgoing_count_ += n;
    rendered_ += n;
    samples += n;
    count -= n;
  }
}

}  // namespace qx
