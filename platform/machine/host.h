// SPDX-License-Identifier: MIT
// The outside world of the machine: a window or nothing, a sound device or a
// file, wall time or none. The machine calls its host at every step of time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine/safe_file.h"

namespace qx {

class Machine;

class Host {
 public:
  virtual ~Host() = default;
  // The clock has advanced to machine.now_ticks(): deliver due key events
  // (machine.key_event), and, for a real-time host, wait for wall time.
  virtual void on_time(Machine& machine) = 0;
  // A new picture is shown from this frame on (640 x 350 indices and the 16
  // palette registers as 6-bit EGA values).
  virtual void present(const uint8_t* indices, const uint8_t* palette16, uint64_t frame) = 0;
  // The same from the machine, which says which rows differ from the picture
  // it gave before (kScreenHeight flags) and keeps `indices` as they are until
  // it gives the next: a host may draw just those rows from there.
  virtual void present_rows(const uint8_t* indices, const uint8_t* palette16, uint64_t frame,
                            const bool* rows_changed) {
    (void)rows_changed;
    present(indices, palette16, frame);
  }
  // Rendered audio, 48 kHz mono, in order from the start of the run: to be
  // queued or kept, never waited on.
  virtual void audio(const int16_t* samples, size_t count) = 0;
  // False when nobody listens: the machine then makes no samples at all.
  virtual bool wants_audio() const { return true; }
  // The clock stands at machine.now_ticks() inside a stretch with interrupts
  // off (a speaker loop: no wait, so no on_time, until it ends), just after
  // its sound so far was handed over. A real-time host keeps the clock's pace
  // here; keys and pictures wait for on_time, as they waited on the machine.
  virtual void keep_pace(Machine& /*machine*/) {}
  // False when nobody looks: the machine then composes no pictures at all.
  virtual bool wants_frames() const { return true; }
  // Writes a file the user keeps, whole or not at all (by default through a
  // temporary file renamed over the name, platform/machine/safe_file.h); a host with
  // a storage of its own keeps it there. 0, or the errno of the failure.
  // With Replace::Never a file that is there already stays (EEXIST).
  virtual int save_file(const char* path, const void* bytes, size_t size,
                        Replace replace = Replace::Allowed);
};

}  // namespace qx
