// SPDX-License-Identifier: MIT
// What the window and the page share as hosts held to wall time: the virtual
// clock held to the sound device by an AudioPacer (to the wall clock without
// one), sleeping between slices of a wait; the picture kept and drawn where it
// changed, at its frame's time and at most once a display refresh; keys from
// outside as PC scan codes.
// What is the window's or the browser's own (their clock and sleep, sound
// device, input events, drawing) each host gives through the calls below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/hosts/audio_pacer.h"
#include "platform/hosts/shown_picture.h"
#include "platform/machine/host.h"

namespace qx {

class PacedHost : public Host {
 public:
  // A wait: slices of sleep until the pacer lets the clock stand where the
  // machine is; keys and pictures between the slices. A new picture is drawn
  // when its frame is due; a wait with nothing new to show sleeps only once
  // the clock is further ahead than the host allows (Timing::ahead_ms).
  void on_time(Machine& machine) final;
  // During a speaker loop (interrupts off) the sound sets the pace: the
  // same wait, without keys, which wait as on the real machine. The program
  // draws nothing meanwhile, but a picture it showed before is still drawn
  // at its time, as the monitor showed it.
  void keep_pace(Machine& machine) final;
  void present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) final;
  void present_rows(const uint8_t* indices, const uint8_t* palette16, uint64_t frame,
                    const bool* rows_changed) final;
  void audio(const int16_t* samples, size_t count) final;
  // A device that stopped taking sound is left: the program goes on silently.
  bool wants_audio() const final { return started_ && pacer_.has_device(); }

  struct Timing {
    // The longest sleep, so that the device's reports keep the pace exact
    // and the host answers its outside world in time.
    double max_sleep_ms;
    // A program running behind the clock still sleeps this often (for a
    // host whose world moves only while it sleeps).
    double yield_every_ms;
    // The sound kept queued for the device (AudioPacer's lag).
    double lag_ms = AudioPacer::kLagMs;
    // How far the clock may run ahead of the pacer's time before a wait with
    // nothing new to show sleeps (and then it sleeps back to that time), so
    // that a run of short waits costs one sleep, not one each: where the
    // program goes on from the wait (what it then plays is heard this much
    // later at most, keys are read this much later at most), and inside a
    // longer wait (the frames of a long pause, a speaker loop's stretches),
    // where nothing the program does depends on the clock.
    double ahead_ms = 0;
    double ahead_inside_ms = 0;
  };

 protected:
  explicit PacedHost(Timing timing) : timing_(timing) {}

  // The clock starts at wall time `wall_ms`, held to a sound device or to
  // the wall clock. With a device, the host lays down
  // pacer().cushion_samples() of silence before any sound.
  void start(double wall_ms, bool device);
  // No more waits or sound (the host closed).
  void stop() { started_ = false; }
  AudioPacer& pacer() { return pacer_; }
  ShownPicture& picture() { return picture_; }
  // A new picture is drawn at most once in this time (0: at every wait).
  void set_refresh_ms(double ms) { refresh_ms_ = ms; }
  // Draws what changed now, whatever the refresh (a last picture).
  void show_now(double virtual_ms);

  // A key from outside as a PC scan code, pressed or released (0: a key the
  // PC keyboard lacks, left out). A held key repeats as further presses, as
  // the keyboard's typematic does.
  static void key(Machine& machine, uint8_t scan, bool released);
  // The focus went elsewhere: every held key goes up.
  static void focus_lost(Machine& machine);

  // ---- the host's own world ---------------------------------------------------
  virtual double wall_ms() = 0;
  virtual void sleep_ms(uint32_t ms) = 0;
  // Between slices of a wait: what the outside world needs (a window
  // manager's messages), and with `take_input` its input events, which
  // become key(), focus_lost() or the machine's request_close().
  virtual void between_slices(Machine& machine, bool take_input, double wall_ms) = 0;
  // Tells pacer() how far the device has got.
  virtual void report_sound(double wall_ms) = 0;
  // Rendered samples on their way to the device (the pacer has counted them).
  virtual void queue_sound(const int16_t* samples, size_t count) = 0;
  // Draws the rows `update` names of picture(), shown at virtual_ms.
  virtual void draw(const ShownPicture::Update& update, double virtual_ms) = 0;

 private:
  void wait(Machine& machine, bool attend);
  // The wall time at which the picture waiting to be drawn may be drawn; a
  // negative value: not in this wait (its display refresh comes only after
  // the next frame may have begun).
  double draw_time(const Machine& machine, double wall, bool start_ends) const;
  // Pictures that look new are drawn no closer together than this share of
  // the display's refresh.
  static constexpr double kRefreshShare = 0.9;
  static constexpr double kMaxHoldMs = 4.0;
  bool refreshed(double wall) const { return wall - last_draw_ms_ >= refresh_ms_ * kRefreshShare; }
  void rest(uint32_t ms);
  void show(double wall, double virtual_ms);

  Timing timing_;
  bool started_ = false;
  AudioPacer pacer_;
  double last_sleep_ms_ = 0;
  ShownPicture picture_;
  ShownPicture::Update update_;
  uint64_t frame_ = 0;  // the frame of the picture given last
  double refresh_ms_ = 0;
  double last_draw_ms_ = -1e9;  // when a picture that looked new was drawn
};

}  // namespace qx
