// The help viewer: a page of the help file slides up from the bottom of the
// screen on the work page, shown below the split line, and waits for a key.
#include "files/help_viewer.h"

#include "platform/graphics_types.h"
#include "screen/display_layer.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/startup.h"
#include "shell/quavex.h"
#include "sound/pitch.h"

namespace qx {
namespace {

constexpr const char* kHelpFile = "qvx.hlp";
constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kEndOfText = 0x1A;
constexpr uint8_t kLineEnd = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr int kMaxLines = 24;  // the panel's height and the 8-bit line position
constexpr int kMaxColumns = 80;
constexpr int kWaitPasses = 3000;

// Bytes of the help file through a small buffer; the end of the file and the
// end-of-text byte both end the text.
class HelpReader {
 public:
  HelpReader(Machine& m, int handle) : m_(m), handle_(handle) {}
  static constexpr int kEnd = -1;

  int peek() {
    if (next_ == filled_ && !ended_) refill();
    if (next_ == filled_) return kEnd;
    const uint8_t c = buffer_[next_];
    if (c == kEndOfText) {
      ended_ = true;
      next_ = filled_;
      return kEnd;
    }
    return c;
  }
  int get() {
    const int c = peek();
    if (c != kEnd) ++next_;
    return c;
  }
  bool failed() const { return failed_; }

  // One line without its end; true when there was a line at all. Characters
  // beyond `capacity` are read and dropped.
  bool read_line(uint8_t* line, int capacity, int& length) {
    length = 0;
    int c = get();
    if (c == kEnd) return false;
    while (c != kEnd && c != kLineEnd) {
      if (length < capacity) line[length++] = uint8_t(c);
      c = get();
    }
    if (c == kLineEnd && peek() == kLineFeed) get();
    return true;
  }

 private:
  void refill() {
    next_ = filled_ = 0;
    const long got = m_.read_file(handle_, buffer_, sizeof buffer_);
    if (got < 0) failed_ = true;
    if (got <= 0)
      ended_ = true;
    else
      filled_ = int(got);
  }

  Machine& m_;
  int handle_;
  uint8_t buffer_[64] = {};
  int next_ = 0;
  int filled_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// Writes page n from line position y on; the lines shown, or -1 when the
// file cannot be opened or read or has fewer than n markers.
int WritePage(Quavex& q, int n, int& y) {
  const int handle = q.m.open_file(kHelpFile);
  if (handle < 0) return -1;
  HelpReader reader(q.m, handle);
  bool found = true;
  for (int marker = 0; marker < n && found;) {
    const int c = reader.get();
    if (c == HelpReader::kEnd) found = false;
    if (c == kMarker) ++marker;
  }
  int shown = 0;
  if (found) {
    uint8_t line[kMaxColumns];
    int length = 0;
    reader.read_line(line, kMaxColumns, length);  // the rest of the marker line
    // A page whose text ends before its closing marker shows what was read.
    while (shown < kMaxLines && reader.read_line(line, kMaxColumns, length)) {
      if (length > 0 && line[0] == kMarker) break;
      WriteText(q, 1, y, line, size_t(length), 14, 1);
      y += 10;
      ++shown;
    }
  }
  const bool failed = reader.failed();
  q.m.close_file(handle);
  return found && !failed ? shown : -1;
}

void FillPage(Quavex& q, int x1, int y1, int x2, int y2) {
  q.m.set_fill_style(1, 1);
  q.m.bar(x1, y1, x2, y2);
}

}  // namespace

void HelpViewer(Quavex& q) {
  static_assert(SavedImage::kCapacity >= kScreenWidth * 9);
  SavedImage strip;
  q.m.set_active_page(1);
  q.m.get_image(0, 1, kScreenWidth - 1, 9, strip);
  FillPage(q, 0, 1, kScreenWidth - 1, 8);
  WriteText(q, 1, 1, msg::kJustASecond, 10, 1);
  CueTone(q, 1000);

  int y = 10;
  q.m.set_active_page(0);
  SetSplitLine(q, 349);
  FillPage(q, 0, 0, kScreenWidth - 1, kScreenHeight - 1);
  q.TextPage = 0;
  StopTone(q);
  int lines = WritePage(q, q.HelpContext, y);
  if (lines < 0) {
    // A read error may have left part of a page: the error line stands alone.
    FillPage(q, 0, 0, kScreenWidth - 1, kScreenHeight - 1);
    WriteText(q, 16, 10, msg::kHelpError, 14, 1);
    y = 20;
    lines = 0;
  }
  q.m.events().help_page(q.HelpContext, lines);

  const int steps = (y + 10) / 4;
  for (int i = 1; i <= steps; ++i) SetSplitLine(q, uint16_t(351 - 4 * i));
  WriteText(q, 58, 1, msg::kPressAnyKey, 3, 1);

  uint8_t kept[3];
  for (int c = 0; c < 3; ++c) kept[c] = q.WorkingPalette[3][c];
  int blink = 11;
  q.m.set_active_page(1);
  q.m.put_image(0, 1, strip, PutMode::Copy);

  for (int pass = 0; pass < kWaitPasses; ++pass) {
    ++blink;
    q.m.pause_ms(5);
    if (q.m.key_waiting()) break;
    if (blink % 40 == 0 || blink % 40 == 10)
      for (uint8_t& component : q.WorkingPalette[3]) component ^= 1;
    SetPaletteRegister(q, 3, 3);
  }
  while (q.m.key_waiting()) q.m.read_key();
  for (int c = 0; c < 3; ++c) q.WorkingPalette[3][c] = kept[c];
  SetPaletteRegister(q, 3, 3);

  for (int i = steps; i >= 1; --i) SetSplitLine(q, uint16_t(351 - 4 * i));
  SetSplitLine(q, 349);
  q.m.set_active_page(1);
  q.TextPage = 1;
}

}  // namespace qx
