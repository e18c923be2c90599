// SPDX-License-Identifier: MIT
// The speaker's sound on its way out: 16-bit samples from the program, in a
// ring buffer played at 48 kHz. It reports how many it has taken, which sets
// the pace of the program's clock; when the ring runs dry it plays silence.
// Each run of the program is held back, playing silence and taking nothing,
// until the page says it may play.
'use strict';

const RING_SAMPLES = 48000;  // one second; the program keeps well under it queued
const REPORT_EVERY = 8;      // render quanta (128 samples each, 2.7 ms) between reports

class SpeakerProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.ring = new Float32Array(RING_SAMPLES);
    this.written = 0;  // samples ever put into the ring
    this.taken = 0;    // samples ever played from it
    this.quanta = 0;
    // Quanta that found the ring short while sound was due: the ring ran dry
    // and more sound came after. The drain after the program's last sound is
    // no gap, however long the page takes to learn that the run has ended.
    this.starved = 0;
    this.dry = 0;      // quanta short since the ring last ran dry, a gap if sound follows
    this.run = 0;      // which start of the program the samples belong to
    this.playing = false;
    // The test's window on what the program gave: rendered samples [from, to).
    const capture = (options.processorOptions || {}).capture;
    if (capture) {
      this.captureFrom = capture.from;
      this.capture = new Int16Array(capture.to - capture.from);
      this.captured = 0;
    }
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.samples) {
      this.put(message.samples, message.at);
    } else if (message.reset) {
      this.written = this.taken = this.quanta = this.starved = this.dry = 0;
      this.run = message.reset;
      this.playing = false;
    } else if (message.play) {
      if (message.play === this.run) this.playing = true;
    } else if (message.captured) {
      this.port.postMessage({capture: this.capture || null, captured: this.captured || 0});
    }
  }

  put(samples, at) {
    const room = RING_SAMPLES - (this.written - this.taken);
    const count = Math.min(samples.length, room);
    let to = this.written % RING_SAMPLES;
    for (let i = 0; i < count; ++i) {
      this.ring[to] = samples[i] / 32768;
      if (++to === RING_SAMPLES) to = 0;
    }
    this.written += count;
    if (this.dry && count) {
      // Told at once: a gap just before the end is known with the last sound.
      this.starved += this.dry;
      this.dry = 0;
      this.report();
    }
    if (this.capture && at >= 0) {
      const from = Math.max(at, this.captureFrom);
      const to = Math.min(at + samples.length, this.captureFrom + this.capture.length);
      for (let s = from; s < to; ++s) this.capture[s - this.captureFrom] = samples[s - at];
      if (to > from) this.captured += to - from;
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.playing) {
      out.fill(0);
      return true;
    }
    const count = Math.min(out.length, this.written - this.taken);
    // Copied sample by sample: no new view of the ring on this thread at
    // every quantum, so nothing to collect here while sound plays.
    const ring = this.ring;
    let from = this.taken % RING_SAMPLES;
    for (let i = 0; i < count; ++i) {
      out[i] = ring[from];
      if (++from === RING_SAMPLES) from = 0;
    }
    out.fill(0, count);
    if (count < out.length && this.written > 0) ++this.dry;
    this.taken += count;
    if (++this.quanta % REPORT_EVERY === 0) this.report();
    return true;
  }

  report() {
    this.port.postMessage({taken: this.taken, starved: this.starved, run: this.run});
  }
}

registerProcessor('quavex-speaker', SpeakerProcessor);
