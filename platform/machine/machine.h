// SPDX-License-Identifier: MIT
// The emulated PC: display pages and graphics operations, speaker and tone
// generator, keyboard, timer tick, files and the virtual clock. The program
// above this layer sees only these operations; a Host (headless or SDL2)
// decides how time, frames, sound and keys meet the outside world.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/audio_renderer.h"
#include "platform/audio/audio_sink.h"
#include "platform/machine/graphics_types.h"
#include "platform/machine/machine_events.h"
#include "platform/machine/safe_file.h"
#include "platform/machine/scan_codes.h"

namespace qx {

class Host;

// The processor's speed: passes per second (R) of a loop of five speaker
// writes. This one puts A4 at 440 Hz and makes 1 ms and a frame whole ticks.
inline constexpr int kDefaultPassRate = 60200;

// The two places DOS file names are looked up in: the program's own data
// (the help file), and the files the user loads and saves.
enum class FileArea : uint8_t { Data, Work };

struct MachineConfig {
  int pass_rate = kDefaultPassRate;
  const char* data_dir = ".";         // where the program's data files are looked up
  const char* work_dir = nullptr;     // where the user's files are; nullptr: data_dir
  int arg_count = 0;                  // command-line arguments of the program
  int64_t stop_at_ms = -1;            // first wait reaching this time throws RecordingLimit
  Speaker speaker = kDefaultSpeaker;  // what the rendered sound goes through
};

// A recorder limit was reached: the run stops cleanly, not a program end.
struct RecordingLimit {};

// The host closed (its window was closed, or a stop signal came): thrown
// once, at the first wait after the host asked for it.
struct HostClosed {
  int signal_number = 0;  // the stop signal that asked for it; 0: the window was closed
};

class Machine {
 public:
  static constexpr int kPageBytes = 32768;            // per plane
  static constexpr int kPagePixels = kPageBytes * 8;  // 409.6 lines of 640
  static constexpr int kFramesPerSecond = 70;         // the 350-line mode's refresh

  Machine(const MachineConfig& config, Host& host, MachineEvents& events);
  ~Machine();  // closes files left open
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // ---- clock ----------------------------------------------------------
  // One tick is one slot, the time of one write in a loop of five speaker
  // writes: 1 / (5 R) seconds.
  uint64_t now_ticks() const { return ticks_; }
  double now_ms() const;
  int pass_rate() const { return config_.pass_rate; }
  uint64_t ticks_per_second() const { return 5ull * uint64_t(config_.pass_rate); }  // R > 0
  void pause_ms(uint32_t ms);                  // the platform's delay
  void wait_retrace();                         // to the start of the next 70 Hz frame
  uint64_t frame_ticks(uint64_t frame) const;  // start tick of frame n
  uint64_t frame_index() const;                // frame the clock is in
  // At a wait (Host::on_time): whether the program goes on from the clock's
  // present time, or the clock first goes on to a later one (the next frame
  // of a long pause), with nothing the program does in between.
  bool wait_ends_now() const { return ticks_ >= wait_end_; }

  // ---- display (a BGI-like library over two EGA pages) ----------------
  bool detect_vga() { return true; }
  void init_graph();   // 640x350x16, two pages, cleared, EGA palette
  void close_graph();  // back to text mode
  bool in_graphics() const { return graphics_; }
  void set_active_page(int page);
  void set_visual_page(int page);
  int active_page() const { return active_page_; }
  int visual_page() const { return visual_page_; }
  void set_color(uint8_t colour) { colour_ = colour & 15; }
  uint8_t color() const { return colour_; }
  // BGI fill patterns 0..11 (0 empty, 1 solid, 2 line, ... 6 light backslash).
  void set_fill_style(int pattern, uint8_t colour);
  void bar(int x1, int y1, int x2, int y2);        // filled, no outline
  void rectangle(int x1, int y1, int x2, int y2);  // outline, drawing colour
  void line(int x1, int y1, int x2, int y2);       // drawing colour
  void put_pixel(int x, int y, uint8_t colour);
  uint8_t get_pixel(int x, int y) const;             // active page
  void fill_poly(int count, const Point* points);    // fill style + outline
  void flood_fill(int x, int y, uint8_t border);     // fill style
  void out_text_xy(int x, int y, const char* text);  // 8x8 font, transparent
  void get_image(int x1, int y1, int x2, int y2, SavedImage& out) const;
  void put_image(int x, int y, const SavedImage& image, PutMode mode);
  void put_image(int x, int y, const ImageView& image, PutMode mode);

  // EGA hardware beyond the library.
  void set_palette_register(int reg, uint8_t ega_value);
  uint8_t palette_register(int reg) const { return palette_[reg & 15]; }
  void set_line_compare(uint16_t line);  // the split line
  uint16_t line_compare() const { return split_line_; }
  // Latch copy of `count` bytes (8 pixels each) at the same byte address in
  // both pages; addresses outside 0..32767 are not copied.
  void latch_copy(int from_page, int to_page, int32_t address, int32_t count);
  // Direct access for writers that bypass the library (the text writer).
  uint8_t* page_data(int page) { return pages_[page & 1]; }
  const uint8_t* page_data(int page) const { return pages_[page & 1]; }
  // Pixel rows first..last of a page were written directly.
  void touch_rows(int page, int first, int last);

  // The picture the monitor shows now (indices; text mode shows colour 0).
  void compose_frame(uint8_t* out /* kScreenWidth * kScreenHeight */) const;

  // ---- speaker and tone generator -------------------------------------
  void out_port61(uint8_t value);  // instant
  uint8_t in_port61() const { return port61_; }
  // A write of a tight speaker loop: the value holds the speaker for one slot.
  // The loop is a wait like any other: a recorder limit stops it at its time.
  void speaker_slot(uint8_t value) {
    if (ticks_ >= stop_tick_) stop_at_limit();
    port61_ = value;
    audio_.push_slot((value >> 1) & 1);
    keep_pace();
    ++ticks_;
  }
  // Writes of such a loop, one slot each, the same as speaker_slot on each.
  void speaker_slots(const uint8_t* values, int count) {
    if (ticks_ + uint64_t(count) > stop_tick_) {  // the limit falls inside
      for (int i = 0; i < count; ++i) speaker_slot(values[i]);
      return;
    }
    port61_ = values[count - 1];
    audio_.push_slots(values, count);
    keep_pace();
    ticks_ += uint64_t(count);
  }
  // `count` writes of a tight speaker loop, passed at once when nobody takes
  // the speaker's level slot by slot (sound, or a tap) and no recorder limit
  // falls inside: only the time and the last value stay. False, and nothing
  // done, otherwise.
  bool skip_unheard_slots(uint64_t count, uint8_t last_value) {
    if (audio_.listened() || audio_.tapped() || count > stop_tick_ - ticks_) return false;
    if (count > 0) port61_ = last_value, ticks_ += count;
    return true;
  }
  void set_tone_divisor(uint16_t divisor);  // timer channel 2, square wave
  void disable_interrupts();
  void enable_interrupts();
  bool interrupts_enabled() const { return interrupts_enabled_; }

  // ---- keyboard -------------------------------------------------------
  using KeyboardHook = void (*)(void* context);
  void install_keyboard_hook(KeyboardHook hook, void* context);
  void remove_keyboard_hook();
  uint8_t in_port60() const { return port60_; }        // scan code of the interrupt
  bool key_waiting() const { return key_count_ > 0; }  // BIOS buffer
  // Takes one buffered key: its scan code in the high byte, its character
  // (0 for a special key) in the low one. `held`, when given, receives which
  // shift states were down as it was typed (kTypedWith...): the buffer keeps
  // them beside each key, so that a program that reads the key late still
  // knows that it was typed with Ctrl.
  uint16_t read_key(uint8_t* held = nullptr);
  static constexpr uint8_t kTypedWithCtrl = 1, kTypedWithAlt = 2, kTypedWithShift = 4;
  // Takes every buffered key of this scan code out of the buffer (the order
  // of the others kept); whether there was one.
  bool take_typed(uint8_t scan_code);
  // From the host: a physical key event (set-1 code, bit 7 on release).
  void key_event(uint8_t scan_code);
  void release_all_keys();  // focus lost
  bool physically_down(uint8_t scan) const { return down_[scan & 127]; }

  // ---- timer tick (18.2 Hz) -------------------------------------------
  using TickHook = void (*)(void* context);
  void install_tick_hook(TickHook hook, void* context);
  void remove_tick_hook();
  // The cost of one pass of a short counting loop (increment, test, jump):
  // eight of them take as long as five speaker writes.
  void spend_counting_pass();
  static constexpr int kCountingPassesPerFiveSlots = 8;

  // ---- files ----------------------------------------------------------
  // Opened for reading only.
  int open_file(FileArea area, const char* dos_name);      // handle or -1
  long read_file(int handle, void* buffer, size_t bytes);  // -1 on error
  void close_file(int handle);
  // Exists and would accept writing (tested without opening it for writing).
  bool file_accepts_writing(FileArea area, const char* dos_name);
  // Writes a whole file through the host (Host::save_file): the file is
  // either the new one, complete, or as it was. 0, or the errno of the
  // failure (ENOENT for a name that gives no file).
  int save_file(FileArea area, const char* dos_name, const void* bytes, size_t size,
                Replace replace = Replace::Allowed);

  // ---- process --------------------------------------------------------
  int arg_count() const { return config_.arg_count; }
  AudioRenderer& audio() { return audio_; }

  // Called by the host thread of control only: deliver what is due.
  void sync();
  // The host asks for the end (its window was closed, or stop signal
  // `signal_number` came): the next wait throws HostClosed, once. While the
  // program asks first (ask_before_close), a close of the window is only
  // noted for it (close_asked) and a second one ends at once; after
  // decline_close the next close is a first one again. A signal never asks.
  void request_close(int signal_number = 0);
  void ask_before_close(bool asks) { close_asks_ = asks; }
  bool close_asked() const { return close_ == Close::Asked; }
  void decline_close() {
    if (close_ == Close::Asked) close_ = Close::None;
  }
  // The host asks for a clean stop, as at a recorder's limit: this wait ends
  // now and throws RecordingLimit, or else the next one does.
  void request_stop();

 private:
  void advance_to(uint64_t target);
  [[noreturn]] void stop_at_limit();  // shows what is due, then RecordingLimit
  void process_due();                 // timer ticks, frames, audio, host
  void present_due_frame();
  bool refresh_frame();
  // The shown picture in graphics mode as two bands of frame lines, each
  // showing rows of one page from its first.
  struct Band {
    int page, line, count;
  };
  void shown_bands(Band out[2]) const;
  void catch_up_audio();
  // Sound handed over while interrupts are off (a speaker loop, which no
  // wait interrupts): the host keeps the clock's pace here, at the tick the
  // sound was made at.
  void keep_pace() {
    if (sound_taken_) pace_sound();
  }
  void pace_sound();
  uint64_t timer_tick_time(uint64_t index) const;
  uint64_t next_event_tick() const;  // earliest tick at which process_due has work
  void deliver_key(uint8_t scan);
  void announce_held_keys();
  void run_pending_interrupts();
  void fire_timer_ticks();
  bool resolve_path(FileArea area, const char* dos_name, char* out, size_t out_size) const;

  // The renderer's sink: the samples go to the host.
  class Sound : public AudioSink {
   public:
    explicit Sound(Machine& machine) : machine_(machine) {}
    void take(const int16_t* samples, size_t count) override;
    bool listening() const override;

   private:
    Machine& machine_;
  };

  MachineConfig config_;
  Host& host_;
  MachineEvents& events_;
  Sound sound_{*this};
  bool sound_taken_ = false;  // since the last keep_pace
  AudioRenderer audio_;

  // clock
  uint64_t ticks_ = 0;
  uint64_t ms_remainder_ = 0;  // sub-tick remainder of ms conversions (x1000)
  uint32_t counting_fraction_ = 0;
  uint64_t next_timer_tick_ = 0;
  uint64_t timer_ticks_ = 0;         // timer ticks passed since the start
  bool timer_tick_latched_ = false;  // a tick came while interrupts were off
  uint64_t processed_ticks_ = 0;     // clock value of the last process_due
  uint64_t wait_end_ = 0;            // where the wait under way ends
  uint64_t stop_tick_ = ~0ull;       // RecordingLimit from this tick on
  uint64_t tone_origin_ = 0;         // tick at which channel 2 was programmed
  enum class Close : uint8_t { None, Asked, Requested, Thrown };
  Close close_ = Close::None;
  int close_signal_ = 0;
  bool close_asks_ = false;

  // display
  bool graphics_ = false;
  int active_page_ = 0;
  int visual_page_ = 0;
  uint8_t colour_ = 15;
  int fill_pattern_ = 1;
  uint8_t fill_colour_ = 15;
  uint8_t palette_[16] = {};
  uint16_t split_line_ = kScreenHeight - 1;
  uint8_t pages_[2][kPagePixels] = {};
  // What changed since the last frame: the rows of each page drawn on (first
  // > last when none), and what the monitor shows of the pages (mode, visual
  // page, split line). The palette is compared with the one presented.
  int dirty_first_[2] = {0, 0};
  int dirty_last_[2] = {-1, -1};
  bool view_changed_ = true;
  // The picture last handed to the host, updated where the shown rows changed.
  uint8_t frame_[kScreenWidth * kScreenHeight] = {};
  bool rows_changed_[kScreenHeight] = {};  // by the last refresh
  uint8_t presented_palette_[16] = {};
  bool presented_any_ = false;

  // speaker
  uint8_t port61_ = 0;
  uint16_t tone_divisor_ = 0;
  bool interrupts_enabled_ = true;

  // keyboard
  KeyboardHook keyboard_hook_ = nullptr;
  void* keyboard_context_ = nullptr;
  uint8_t port60_ = 0;
  bool down_[128] = {};
  static constexpr int kKeyBufferSize = 16;
  uint16_t key_buffer_[kKeyBufferSize] = {};
  uint8_t key_held_with_[kKeyBufferSize] = {};
  int key_head_ = 0;
  int key_count_ = 0;
  static constexpr int kPendingKeys = 64;
  uint8_t pending_keys_[kPendingKeys] = {};
  int pending_count_ = 0;
  // Key events a host gives at a second call of on_time at one clock tick
  // wait for the next tick (give_late_keys): a host that replays recorded
  // keys (the headless one) gives each at the first call of its tick, so a
  // window's session plays again at the same place of the program. 0 stands
  // for every held key let go (release_all_keys).
  void give_late_keys();
  uint8_t late_keys_[kPendingKeys] = {};
  int late_count_ = 0;
  uint64_t last_host_tick_ = ~0ull;
  bool repeat_call_ = false;       // this on_time is not the first at its tick
  bool in_host_call_ = false;      // inside the host's on_time
  bool announce_pending_ = false;  // hook installed while keys are held

  // timer
  TickHook tick_hook_ = nullptr;
  void* tick_context_ = nullptr;

  // files
  static constexpr int kMaxFiles = 4;
  int fds_[kMaxFiles] = {-1, -1, -1, -1};
};

}  // namespace qx
