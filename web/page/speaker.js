// SPDX-License-Identifier: MIT
// The page's side of the sound device: an AudioContext playing the speaker's
// worklet (speaker_worklet.js), which takes the program's samples and reports
// how many it has played. Where the browser gives no sound, the program runs
// silently and the speaker says why in one line.
'use strict';

window.QuavexSpeaker = class QuavexSpeaker {
  static START_MS = 5000;  // the longest wait for the browser to start the sound
  static SLEEP_MS = 300;   // from the end of a run to the device's sleep

  // rate: samples a second. capture: {from, to} rendered samples the worklet
  // keeps for the test, or null. onSilent(why): told once when there is no sound.
  constructor({rate, capture, onSilent}) {
    this.rate = rate;
    this.capture = capture;
    this.onSilent = onSilent;
    this.context = null;
    this.node = null;
    this.opened = null;
    this.run = 0;
    this.report = null;   // the last report of samples taken, until fetched
    this.taken = 0;       // samples played in this run
    this.starved = 0;     // render quanta found short with more sound after them: gaps
    this.captureWaiter = null;
  }

  // Why the page can have no sound at all, known before it tries; or null.
  static missing() {
    if (typeof AudioContext !== 'function')
      return 'No sound: this browser gives the page none; Quavex runs silently.';
    // Browsers keep the worklet to secure pages, some of them its node too.
    if (typeof AudioWorklet !== 'function' || typeof AudioWorkletNode !== 'function') {
      if (!window.isSecureContext) {
        return 'No sound: browsers give sound only to pages over https or from localhost; ' +
               'Quavex runs silently.';
      }
      return 'No sound: this browser has no audio worklet; Quavex runs silently.';
    }
    return null;
  }

  // Made (or woken) inside the start gesture, as browsers allow sound only
  // after one. Resolves to whether the page has sound; never rejects.
  open() {
    if (!this.opened) {
      this.opened = this.make();
      return this.opened;
    }
    if (!this.node) return Promise.resolve(false);
    // Asleep since the last run's end. A browser that will not wake it
    // leaves this run and the next silent.
    return this.inTime(this.context.resume().then(() => true, (error) => this.failed(error)));
  }

  silent(why) {
    console.warn('quavex: ' + why);
    this.node = null;
    this.onSilent(why);
    return false;
  }

  failed(error) {
    return this.silent('No sound (' + (error.message || error) +
                       '); Quavex runs silently.');
  }

  make() {
    const missing = QuavexSpeaker.missing();
    if (missing) return Promise.resolve(this.silent(missing));
    const failed = (error) => this.failed(error);
    let resumed;
    try {
      this.context = new AudioContext({sampleRate: this.rate, latencyHint: 'interactive'});
      resumed = this.context.resume();
    } catch (error) {
      return Promise.resolve(failed(error));
    }
    return this.inTime(Promise.resolve().then(() => {
      return this.context.audioWorklet.addModule('speaker_worklet.js');
    }).then(() => {
      this.node = new AudioWorkletNode(this.context, 'quavex-speaker', {
        numberOfInputs: 0,
        outputChannelCount: [1],
        processorOptions: {capture: this.capture},
      });
      this.node.port.onmessage = (event) => this.receive(event.data);
      // A worklet that fails plays nothing more: the program goes on silently
      // (its clock leaves a device that takes nothing), and the page says so.
      this.node.onprocessorerror = () => this.silent(
          'No sound: the sound stopped with a fault in the page\'s audio worklet; Quavex ' +
          'runs silently.');
      this.node.connect(this.context.destination);
      return resumed;
    }).then(() => {
      if (this.context.sampleRate === this.rate) return true;
      return this.silent('No sound: the browser does not play sound at ' + this.rate / 1000 +
                         ' kHz; Quavex runs silently.');
    }, failed));
  }

  // A browser that has not started the sound by then is not going to: the
  // program runs silently instead of waiting for ever.
  inTime(started) {
    let timer;
    const late = new Promise((resolve) => {
      timer = setTimeout(() => resolve(this.silent(
          'No sound: the browser did not start the page\'s sound; the demonstration runs ' +
          'silently.')), QuavexSpeaker.START_MS);
    });
    return Promise.race([started, late]).finally(() => clearTimeout(timer));
  }

  // A new run of the program: the worklet starts again from an empty ring,
  // held back until play().
  reset() {
    this.run += 1;
    this.taken = this.starved = 0;
    this.report = null;
    if (this.node) this.node.port.postMessage({reset: this.run});
  }

  // The worklet plays the ring from its start, sound given before included.
  play() {
    if (this.node) this.node.port.postMessage({play: this.run});
  }

  send(samples, at) {
    if (!this.node) return;
    this.node.port.postMessage({samples, at}, [samples.buffer]);
  }

  takeReport() {
    const fresh = this.report;
    this.report = null;
    return fresh;
  }

  receive(message) {
    if ('taken' in message) {
      if (message.run !== this.run) return;
      this.report = {taken: message.taken, wall: performance.now()};
      this.taken = message.taken;
      this.starved = message.starved;
    } else if ('capture' in message && this.captureWaiter) {
      this.captureWaiter(message);
      this.captureWaiter = null;
    }
  }

  // Once the program has stopped and its last sound has played, the device
  // sleeps until the next start; idle() tells whether it is still stopped.
  sleepSoon(idle) {
    setTimeout(() => {
      if (idle()) this.suspend();
    }, QuavexSpeaker.SLEEP_MS);
  }

  // A device that will not sleep plays silence meanwhile: no fault.
  suspend() {
    if (this.context) this.context.suspend().catch(() => {});
  }

  // The samples the worklet kept for the test: {captured, samples}, or null.
  captured() {
    if (!this.node) return Promise.resolve(null);
    return new Promise((resolve) => {
      this.captureWaiter = (message) => resolve({
        captured: message.captured,
        samples: message.capture ? Array.from(message.capture) : null,
      });
      this.node.port.postMessage({captured: true});
    });
  }
};
