// SPDX-License-Identifier: MIT
#include "tools/quavex_record/recorder_sink.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/machine/machine.h"
#include "tools/quavex_record/append_format.h"

namespace qx {

// Turns the program's events into JSON lines and enforces the recording limits by throwing
// RecordingLimit. Each event method starts a line with begin(), extends it with append() and
// append_string(), and hands it to emit(), which sends it to the log file, the line list or both.
// They share one fixed buffer, so a line must be finished before the next begins. Without a log or
// list the event methods write nothing, while the limits still apply.
size_t AppendJsonString(char* out, size_t length, size_t capacity, const char* text) {
  auto put = [&](char c) {
    // Keeps one byte free for the terminator; once the buffer is full, further characters are
    // dropped.
    if (length + 1 < capacity) out[length++] = c;
  };
  static const char kHex[] = "0123456789abcdef";
  put('"');
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const unsigned char c = *p;
    if (c == '"' || c == '\\') {
      put('\\');
      put(char(c));
    } else if (c < 0x20) {
      for (char e : {'\\', 'u', '0', '0'}) put(e);
      put(kHex[c >> 4]);
      put(kHex[c & 15]);
    } else if (c >= 0x80) {
      // Byte 0xE9, for example, becomes 0xC3 0xA9, the UTF-8 form of U+00E9.
      put(char(0xC0 | (c >> 6)));
      put(char(0x80 | (c & 0x3F)));
    } else {
      put(char(c));
    }
  }
  put('"');
  out[length] = '\0';
  return length;
}

// Unlike AppendJsonString it adds no quotes or escapes: the JSON library does that when the state
// is dumped.
std::string TextToUtf8(const char* text) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p < 0x80) {
      out += char(*p);
    } else {
      out += char(0xC0 | (*p >> 6));
      out += char(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

void RecorderSink::before_script_byte(uint64_t taken, uint16_t position) {
  // `taken` counts the bytes before this one: with keys_ = 5 the sixth call, taken = 5, throws.
  // This test comes first, so Keys is reported when both limits fall on the same byte.
  if (keys_ >= 0 && taken >= uint64_t(keys_)) {
    stop_ = Stop::Keys;
    throw RecordingLimit{};
  }
  if (position == 0) {
    // With rounds_ = 1 the first byte 0 raises starts_ to 1 and the second throws. stop_ is set
    // before the throw so that stopped_by() can still tell the reason.
    if (rounds_ >= 0 && starts_ >= rounds_) {
      stop_ = Stop::Rounds;
      throw RecordingLimit{};
    }
    ++starts_;
  }
}

void RecorderSink::begin(const char* event) {
  length_ = 0;
  // The object stays open until emit() adds the brace. The event name goes in unescaped, and the
  // time is 0 until a machine is attached.
  append("{\"t_ms\":%.3f,\"event\":\"%s\"", machine_ ? machine_->now_ms() : 0.0, event);
}

void RecorderSink::append(const char* format, ...) {
  va_list args;
  va_start(args, format);
  length_ = AppendFormatV(line_, length_, sizeof line_, format, args);
  va_end(args);
}

void RecorderSink::append_string(const char* key, const char* text) {
  append(",\"%s\":", key);
  length_ = AppendJsonString(line_, length_, sizeof line_, text ? text : "");
}

void RecorderSink::emit() {
  append("}");
  if (log_ && *log_error_ == 0) {
    // The newline takes the terminator's place for the write and is then replaced, so the kept
    // line has none.
    line_[length_] = '\n';
    // Cleared so that an older errno is not taken for this write's; EIO stands in when the failure
    // sets none.
    errno = 0;
    if (std::fwrite(line_, 1, length_ + 1, log_) != length_ + 1) *log_error_ = errno ? errno : EIO;
    line_[length_] = '\0';
  }
  if (lines_) lines_->emplace_back(line_, length_);
}

void RecorderSink::key(uint8_t code, uint16_t position, const char* by, int scan) {
  if (!logging()) return;
  begin("key");
  append(",\"code\":%d,\"position\":%d,\"by\":\"%s\"", code, position, by);
  if (std::strcmp(by, "key_held") == 0) append(",\"scan\":%d", scan);
  emit();
}

// A key of the real keyboard, in hands-on mode: the same event as a script
// byte's, from the keyboard instead of a place in the script.
void RecorderSink::keyboard_key(uint8_t code, const char* by, int scan) {
  // Counted before the logging test, so the count is right in runs without a log.
  if (std::strcmp(by, "next_key") == 0) ++keyboard_keys_read_;
  if (!logging()) return;
  begin("key");
  append(",\"code\":%d,\"by\":\"%s\",\"scan\":%d,\"from\":\"keyboard\"", code, by, scan);
  emit();
}

void RecorderSink::message(const char* text, int from, int to) {
  if (!logging()) return;
  begin("message");
  append_string("text", text);
  append(",\"from\":%d,\"to\":%d", from, to);
  emit();
}

void RecorderSink::mix(const uint16_t* increments5, uint16_t units, uint16_t tempo) {
  if (!logging()) return;
  begin("mix");
  append(",\"increments\":[%d,%d,%d,%d,%d],\"units\":%d,\"tempo\":%d", increments5[0],
         increments5[1], increments5[2], increments5[3], increments5[4], units, tempo);
  emit();
}

void RecorderSink::tone(uint32_t hz) {
  if (!logging()) return;
  begin("tone");
  append(",\"hz\":%u", hz);
  emit();
}

void RecorderSink::help_page(int page, int lines) {
  if (!logging()) return;
  begin("help_page");
  append(",\"page\":%d,\"lines\":%d", page, lines);
  emit();
}

void RecorderSink::file(const char* name, const char* path, bool opened) {
  if (!logging()) return;
  begin("file");
  append_string("name", name);
  append_string("path", path);
  append(",\"opened\":%s", opened ? "true" : "false");
  emit();
}

// A file written in hands-on mode: "saved", and when it was not, "error",
// the system's words for why.
void RecorderSink::file_saved(const char* name, const char* path, int error) {
  if (!logging()) return;
  begin("save");
  append_string("name", name);
  append_string("path", path);
  append(",\"saved\":%s", error == 0 ? "true" : "false");
  if (error != 0) append_string("error", std::strerror(error));
  emit();
}

void RecorderSink::end(int exit_code, const char* how) {
  if (!logging()) return;
  begin("end");
  append(",\"exit_code\":%d", exit_code);
  append_string("how", how);
  emit();
}

}  // namespace qx
