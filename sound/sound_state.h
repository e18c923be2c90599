// SPDX-License-Identifier: MIT
// The sound's section of the program's state: the playback settings, the
// speed calibration and the pitch table in use.
#pragma once

#include <cstdint>

namespace qx {

struct SoundState {
  uint16_t Tempo = 1000;
  uint16_t Transposition = 0;
  uint32_t SpeedCount = 0;
  int SpeedClass = 0;
  uint16_t WorkIncrementTable[119] = {};
  bool SoundCues = true;
  // The calibration's count, shared with its timer-tick hook (which runs in
  // the same thread, inside the machine's waits).
  uint32_t calibration_counter = 0;
  bool calibration_started = false;
  bool calibration_done = false;
  uint32_t calibration_result = 0;
};

}  // namespace qx
