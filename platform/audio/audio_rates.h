// SPDX-License-Identifier: MIT
// The two rates the speaker's sound is made at: the timer chip's clock, which
// times the tone generator's square wave, and the rendered sound's samples.
#pragma once

namespace qx {

// The timer chip's input clock, Hz: the tone generator's square wave with
// divisor N has kPitClock / N Hz.
inline constexpr int kPitClock = 1193181;
// The rendered sound's sample rate, Hz.
inline constexpr int kAudioRate = 48000;

}  // namespace qx
