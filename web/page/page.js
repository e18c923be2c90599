// SPDX-License-Identifier: MIT
// The page around the program: the start overlay, the canvas, the sound
// device and the keys. The program itself (quavex.js, quavex.wasm) runs on
// this thread and gives the browser its turn at every wait.
//
// URL parameters: ?quiet switches the cue tones off, as any argument does on
// the desktop. For tests: ?stop=MS stops the program's clock at virtual time
// MS with that moment's picture on the canvas, and ?capture=FROM-TO keeps
// the sound given to the speaker between those virtual times (ms).
'use strict';

(() => {
  const RATE = 48000;
  const DATA_FILES = ['qvx.hlp', 'gaudeamu.snd'];
  const DATA_DIR = '/quavex';
  const CLOCK_STOPPED = -1;
  const INPUT = {keyDown: 1, keyUp: 2, focusLost: 3};

  const params = new URLSearchParams(location.search);
  const quiet = params.has('quiet');
  const stopMs = params.has('stop') ? Number(params.get('stop')) : -1;
  const capture = parseCapture(params.get('capture'));

  const canvas = document.getElementById('screen');
  // Opaque: the compositor need not blend the picture with the page.
  const context2d = canvas.getContext('2d', {alpha: false});
  const image = context2d.createImageData(canvas.width, canvas.height);
  const overlay = document.getElementById('overlay');
  const overlayLines = document.getElementById('overlay-lines');

  // What the page knows of the run, also read by the browser test.
  const page = window.quavex = {
    state: 'loading',  // loading, ready, starting, running, ended, stopped, failed
    exitCode: null,
    audio: false,
    runs: 0,
    taken: 0,          // samples the speaker has played in this run
    starved: 0,        // render quanta the speaker found short while the program ran
    virtualMs: 0,      // the program's clock at the last picture
    captured: () => speakerCapture(),
  };

  let module = null;
  let audioContext = null;
  let speaker = null;
  let report = null;  // the speaker's last report of samples taken
  let inputs = [];
  let swallowed = null;  // the code of the key that started the program, until released

  function parseCapture(text) {
    const match = /^(\d+)-(\d+)$/.exec(text || '');
    if (!match) return null;
    const toSample = (ms) => Math.round(Number(ms) * RATE / 1000);
    return {from: toSample(match[1]), to: toSample(match[2])};
  }

  function setState(state, lines) {
    page.state = state;
    document.body.dataset.state = state;
    overlay.hidden = !lines;
    if (lines) {
      overlayLines.replaceChildren(...lines.map((text) => {
        const p = document.createElement('p');
        p.textContent = text;
        return p;
      }));
    }
  }

  // ---- what the program's host calls (web/web_host.cpp) -------------------
  const host = {
    draw(rgba, firstRow, virtualMs) {
      page.virtualMs = virtualMs;
      const rowBytes = canvas.width * 4;
      image.data.set(rgba, firstRow * rowBytes);
      context2d.putImageData(image, 0, 0, 0, firstRow, canvas.width, rgba.length / rowBytes);
    },
    sendAudio(samples, at) {
      if (!speaker) return;
      speaker.port.postMessage({samples, at}, [samples.buffer]);
    },
    audioReport() {
      const fresh = report;
      report = null;
      return fresh;
    },
    nextInput() {
      return inputs.shift() || null;
    },
  };

  // ---- sound ----------------------------------------------------------------
  // Made (or woken) inside the start gesture, as browsers allow sound only
  // after one. Resolves to whether the page has sound.
  let speakerOpened = null;
  function openSpeaker() {
    if (audioContext) audioContext.resume();
    if (!speakerOpened) speakerOpened = makeSpeaker();
    return speakerOpened;
  }

  // Once the program has stopped and its last sound has played, the sound
  // device sleeps until the next start.
  const SPEAKER_SLEEP_MS = 300;
  function letSpeakerSleep() {
    setTimeout(() => {
      if (audioContext && page.state !== 'starting' && page.state !== 'running')
        audioContext.suspend();
    }, SPEAKER_SLEEP_MS);
  }

  function makeSpeaker() {
    try {
      audioContext = new AudioContext({sampleRate: RATE, latencyHint: 'interactive'});
    } catch (error) {
      console.warn('quavex: no sound (' + error + '); running silently');
      return Promise.resolve(false);
    }
    const resumed = audioContext.resume();
    return audioContext.audioWorklet.addModule('speaker_worklet.js').then(() => {
      speaker = new AudioWorkletNode(audioContext, 'quavex-speaker', {
        numberOfInputs: 0,
        outputChannelCount: [1],
        processorOptions: {capture},
      });
      speaker.port.onmessage = (event) => onSpeakerMessage(event.data);
      speaker.connect(audioContext.destination);
      return resumed;
    }).then(() => audioContext.sampleRate === RATE, (error) => {
      console.warn('quavex: no sound (' + error + '); running silently');
      speaker = null;
      return false;
    });
  }

  let captureWaiter = null;
  function onSpeakerMessage(message) {
    if ('taken' in message) {
      if (message.run !== page.runs) return;
      report = {taken: message.taken, wall: performance.now()};
      page.taken = message.taken;
      if (page.state === 'running') page.starved = message.starved;
    } else if ('capture' in message && captureWaiter) {
      captureWaiter(message);
      captureWaiter = null;
    }
  }

  function speakerCapture() {
    if (!speaker) return Promise.resolve(null);
    return new Promise((resolve) => {
      captureWaiter = (message) => resolve({
        captured: message.captured,
        samples: message.capture ? Array.from(message.capture) : null,
      });
      speaker.port.postMessage({captured: true});
    });
  }

  // ---- starting and ending ---------------------------------------------------
  function start() {
    if (page.state !== 'ready' && page.state !== 'ended') return;
    setState('starting', null);
    openSpeaker().then((audio) => {
      page.audio = audio;
      page.runs += 1;
      page.starved = page.taken = 0;
      report = null;
      inputs = [];
      if (speaker) speaker.port.postMessage({reset: page.runs});
      setState('running', null);
      return module.ccall('qx_web_run', 'number', ['number', 'number', 'number'],
                          [quiet ? 1 : 0, audio ? 1 : 0, stopMs], {async: true});
    }).then((code) => {
      page.exitCode = code;
      letSpeakerSleep();
      if (code === CLOCK_STOPPED) {
        setState('stopped', null);
      } else {
        setState('ended', ['Quavex', 'The demonstration has ended.',
                           'Click or press any key to start again']);
      }
    }).catch(fail);
  }

  function fail(error) {
    console.error('quavex:', error);
    setState('failed', ['Quavex', 'The demonstration could not run: ' + error]);
  }

  // ---- keys -------------------------------------------------------------------
  document.addEventListener('keydown', (event) => {
    if (page.state === 'running') {
      if (event.code === swallowed) return;
      inputs.push({kind: INPUT.keyDown, code: event.code});
      // Browser shortcuts with Ctrl or the system key stay the browser's.
      if (!(event.ctrlKey || event.metaKey) || /^(Control|Meta)/.test(event.code))
        event.preventDefault();
    } else if (!event.repeat && (page.state === 'ready' || page.state === 'ended')) {
      // The start gesture is no key for the program, nor is its release.
      swallowed = event.code;
      event.preventDefault();
      start();
    }
  });
  document.addEventListener('keyup', (event) => {
    if (event.code === swallowed) {
      swallowed = null;
      return;
    }
    if (page.state === 'running') {
      inputs.push({kind: INPUT.keyUp, code: event.code});
      event.preventDefault();
    }
  });
  // Keys held while the page loses the focus are let go, as their release
  // would never arrive.
  window.addEventListener('blur', () => {
    swallowed = null;
    if (page.state === 'running') inputs.push({kind: INPUT.focusLost});
  });
  document.addEventListener('click', () => start());

  // ---- loading ------------------------------------------------------------------
  const files = DATA_FILES.map((name) => fetch(name).then((response) => {
    if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
    return response.arrayBuffer();
  }));
  Promise.all([createQuavex({qxPage: host}), ...files]).then(([instance, ...buffers]) => {
    module = instance;
    module.FS.mkdir(DATA_DIR);
    DATA_FILES.forEach((name, i) => module.FS.writeFile(DATA_DIR + '/' + name,
                                                          new Uint8Array(buffers[i])));
    setState('ready', ['Quavex', 'Click or press any key to start']);
  }).catch(fail);
})();
