// SPDX-License-Identifier: MIT
#include "files/help_file.h"

namespace qx {
namespace {

// Finds a page by counting marker bytes from the start of the text, then hands its lines to a
// callback. The reader turns block reads into single bytes with one byte of look-ahead. Nothing is
// rewound, so each step continues where the last one stopped.
constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kEndOfText = 0x1A;
constexpr uint8_t kLineEnd = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

// The text's bytes through a fixed buffer, at most kHelpFileReadLimit of
// them.
class HelpReader {
 public:
  static constexpr int kEnd = -1;
  HelpReader(ReadBytesFn read, void* context) : read_(read), context_(context) {}

  int peek() {
    if (next_ == filled_ && !ended_) refill();
    if (next_ == filled_) return kEnd;
    // Discards whatever is buffered behind the end byte; with ended_ set no refill follows, so
    // every later call gives kEnd too.
    if (buffer_[next_] == kEndOfText) {
      ended_ = true;
      next_ = filled_;
      return kEnd;
    }
    return buffer_[next_];
  }
  int get() {
    const int c = peek();
    if (c != kEnd) ++next_;
    return c;
  }
  bool failed() const { return failed_; }

  // One line without its end; false when the text had ended. Characters
  // beyond `capacity` are read and dropped.
  bool read_line(uint8_t* line, int capacity, int& length) {
    length = 0;
    int c = get();
    if (c == kEnd) return false;
    while (c != kEnd && c != kLineEnd) {
      if (length < capacity) line[length++] = uint8_t(c);
      c = get();
    }
    // Peeking leaves any byte but LF for the next line, and refills when CR and LF fall into
    // separate reads.
    if (c == kLineEnd && peek() == kLineFeed) get();
    return true;
  }

 private:
  void refill() {
    next_ = filled_ = 0;
    if (taken_ >= kHelpFileReadLimit) {
      // At the limit: the file's end is no fault, one more byte is.
      ended_ = true;
      failed_ = read_(context_, buffer_, 1) != 0;
      return;
    }
    const size_t room = kHelpFileReadLimit - taken_;
    const long got = read_(context_, buffer_, room < sizeof buffer_ ? room : sizeof buffer_);
    if (got < 0) failed_ = true;
    if (got <= 0 || got > long(sizeof buffer_)) {
      ended_ = true;
    } else {
      filled_ = int(got);
      taken_ += size_t(got);
    }
  }

  ReadBytesFn read_;
  void* context_;
  uint8_t buffer_[8192] = {};
  int next_ = 0;
  int filled_ = 0;
  size_t taken_ = 0;  // bytes read from the file so far
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace

int ReadHelpPage(ReadBytesFn read, void* read_context, int page, HelpLineFn line,
                 void* line_context) {
  HelpReader reader(read, read_context);
  for (int markers = 0; markers < page;) {
    const int c = reader.get();
    if (c == HelpReader::kEnd) return -1;
    if (c == kMarker) ++markers;
  }
  uint8_t text[kHelpLineColumns];
  int length = 0;
  reader.read_line(text, kHelpLineColumns, length);  // the rest of the marker line
  int shown = 0;
  while (shown < kHelpPageLines && reader.read_line(text, kHelpLineColumns, length)) {
    // An empty line leaves the previous line's bytes in text, so length is tested first.
    if (length > 0 && text[0] == kMarker) break;
    line(line_context, text, length);
    ++shown;
  }
  // After a read error the result is -1 even though lines may already have reached the callback.
  return reader.failed() ? -1 : shown;
}

}  // namespace qx
