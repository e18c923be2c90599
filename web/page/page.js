// SPDX-License-Identifier: MIT
// The page around the program: the overlay, the canvas, the bar below it,
// the sound device, the keys and taps. The program itself (quavex.js,
// quavex.wasm) runs on this thread and gives the browser its turn at every
// wait.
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
  // A browser that has not started the page's sound by then is not going
  // to: the program runs silently instead of waiting for ever.
  const SPEAKER_START_MS = 5000;
  // A start that takes longer than this says so.
  const STARTING_SHOWN_MS = 500;

  const params = new URLSearchParams(location.search);
  const quiet = params.has('quiet');
  const stopMs = params.has('stop') ? Number(params.get('stop')) : -1;
  const capture = parseCapture(params.get('capture'));

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  // Opaque: the compositor need not blend the picture with the page.
  const context2d = canvas.getContext('2d', {alpha: false});
  const image = context2d.createImageData(canvas.width, canvas.height);
  const overlay = document.getElementById('overlay');
  const overlayLines = document.getElementById('overlay-lines');
  const notice = document.getElementById('notice');
  const fullScreenButton = document.getElementById('full-screen');

  // What the page knows of the run, also read by the browser test.
  const page = window.quavex = {
    state: 'loading',  // loading, ready, starting, running, ended, stopped, failed
    exitCode: null,
    audio: false,
    runs: 0,
    get taken() { return speaker.taken; },      // samples played in this run
    get starved() { return speaker.starved; },  // quanta of gaps in its sound
    virtualMs: 0,      // the program's clock at the last picture
    captured: () => speaker.captured(),
  };

  window.addEventListener('error', (event) => fail(event.error || event.message));
  window.addEventListener('unhandledrejection', (event) => fail(event.reason));

  let module = null;
  let speaker = null;
  let inputs = [];

  function parseCapture(text) {
    const match = /^(\d+)-(\d+)$/.exec(text || '');
    if (!match) return null;
    const toSample = (ms) => Math.round(Number(ms) * RATE / 1000);
    return {from: toSample(match[1]), to: toSample(match[2])};
  }

  // ---- what the page shows -------------------------------------------------
  // The overlay over the picture: lines of text (the first is the title) and
  // buttons below them, or closed. A line is a string or a list of parts, a
  // part {code: text} shown as something to type. It is a live region, so a
  // screen reader says what it comes to say.
  function showOverlay(lines, buttons = []) {
    const paragraphs = lines.map((line) => {
      const p = document.createElement('p');
      for (const part of [].concat(line)) {
        if (typeof part === 'string') {
          p.append(part);
        } else {
          const code = document.createElement('code');
          code.textContent = part.code;
          p.append(code);
        }
      }
      return p;
    });
    const row = document.createElement('p');
    for (const {label, action} of buttons) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.addEventListener('click', (event) => {
        event.stopPropagation();
        action();
      });
      row.append(button);
    }
    if (buttons.length) paragraphs.push(row);
    overlayLines.replaceChildren(...paragraphs);
    overlay.dataset.open = 'true';
  }

  function closeOverlay() {
    overlayLines.replaceChildren();
    overlay.dataset.open = 'false';
  }

  function setState(state) {
    page.state = state;
    document.body.dataset.state = state;
  }

  // The line below the picture: what it has to say on each topic (why there
  // is no sound, why there is no full screen), one after the other. An empty
  // text takes the topic's words away.
  const notices = new Map();
  function showNotice(topic, text) {
    if (text) notices.set(topic, text);
    else notices.delete(topic);
    notice.textContent = [...notices.values()].join(' ');
  }

  // A touch screen as the main pointer, or a touch the page has seen: the
  // prompts speak of tapping.
  let touch = matchMedia('(pointer: coarse)').matches;

  function startPrompt(again) {
    const verb = touch ? 'Tap' : 'Click or press any key';
    return verb + ' to start' + (again ? ' again' : '');
  }

  function showPrompt() {
    if (page.state === 'ready') showOverlay(['Quavex', startPrompt(false)]);
    if (page.state === 'ended')
      showOverlay(['Quavex', 'The demonstration has ended.', startPrompt(true)]);
  }

  // ---- what the program's host calls (web/web_host.cpp) -------------------
  // After a fault the program does not run on behind its message: its next
  // call into the page ends it.
  function stillRunning() {
    if (page.state === 'failed') throw new Error('stopped after a fault');
  }

  const host = {
    draw(rgba, firstRow, virtualMs) {
      stillRunning();
      page.virtualMs = virtualMs;
      const rowBytes = canvas.width * 4;
      image.data.set(rgba, firstRow * rowBytes);
      context2d.putImageData(image, 0, 0, 0, firstRow, canvas.width, rgba.length / rowBytes);
    },
    sendAudio(samples, at) {
      stillRunning();
      speaker.send(samples, at);
    },
    startSound() {
      stillRunning();
      speaker.play();
    },
    audioReport() {
      stillRunning();
      return speaker.takeReport();
    },
    nextInput() {
      stillRunning();
      return inputs.shift() || null;
    },
  };

  // ---- starting and ending ---------------------------------------------------
  function start() {
    if (page.state !== 'ready' && page.state !== 'ended') return;
    setState('starting');
    closeOverlay();
    // Keys and taps from here on are the program's, the first of them
    // perhaps before it runs.
    inputs = [];
    const slow = setTimeout(() => {
      if (page.state === 'starting') showOverlay(['Quavex', 'Starting…']);
    }, STARTING_SHOWN_MS);
    speaker.open().then((audio) => {
      clearTimeout(slow);
      if (page.state !== 'starting') return null;
      page.audio = audio;
      page.runs += 1;
      speaker.reset();
      setState('running');
      closeOverlay();
      return module.ccall('qx_web_run', 'number', ['number', 'number', 'number'],
                          [quiet ? 1 : 0, audio ? 1 : 0, stopMs], {async: true}).then(ended);
    }).catch(fail);
  }

  function ended(code) {
    if (page.state !== 'running') return;
    page.exitCode = code;
    speaker.sleepSoon(() => !takesInput());
    if (code === CLOCK_STOPPED) {
      setState('stopped');
    } else {
      setState('ended');
      showPrompt();
    }
  }

  // Whatever goes wrong ends in words over the picture. The program cannot
  // go on from a fault in the middle of a wait, so it stops (stillRunning)
  // and only a reload starts it again.
  function fail(error) {
    if (page.state === 'failed') return;
    console.error('quavex:', error);
    const loading = page.state === 'loading';
    setState('failed');
    if (speaker) speaker.suspend();
    const what = error && error.message ? error.message : String(error);
    showOverlay(['Quavex', (loading ? 'The demonstration could not run: '
                                    : 'The demonstration stopped: ') + what,
                 'Reload the page to try again.']);
  }

  // ---- keys -------------------------------------------------------------------
  // Keys that are only held with others: none of them starts the page (nor
  // is one typed for the program: the machine's keyboard buffers none).
  const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Hyper',
                                 'Super', 'Fn', 'FnLock', 'Symbol', 'SymbolLock', 'CapsLock',
                                 'NumLock', 'ScrollLock']);
  let swallowed = null;  // the code of the key that started the program, until released

  // Whether a key, pressed while the overlay asks for one, starts the program.
  // Not a modifier alone, nor a browser shortcut, nor Tab, which moves to the
  // buttons, nor Esc, after which browsers allow no sound; Enter or Space on
  // a button presses that button.
  function startsProgram(event) {
    if (event.repeat || MODIFIER_KEYS.has(event.key)) return false;
    if (event.ctrlKey || event.altKey || event.metaKey) return false;
    if (event.key === 'Tab' || event.key === 'Escape') return false;
    return !(event.target instanceof HTMLButtonElement &&
             (event.key === 'Enter' || event.key === ' '));
  }

  const takesInput = () => page.state === 'starting' || page.state === 'running';

  document.addEventListener('keydown', (event) => {
    if (takesInput()) {
      if (event.code === swallowed) return;
      // Browser shortcuts with Ctrl or the system key stay the browser's.
      if (!(event.ctrlKey || event.metaKey) || /^(Control|Meta)/.test(event.code))
        event.preventDefault();
      inputs.push({kind: INPUT.keyDown, code: event.code});
    } else if ((page.state === 'ready' || page.state === 'ended') && startsProgram(event)) {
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
    if (takesInput()) {
      inputs.push({kind: INPUT.keyUp, code: event.code});
      event.preventDefault();
    }
  });
  // Keys held while the page loses the focus are let go, as their release
  // would never arrive.
  window.addEventListener('blur', () => {
    swallowed = null;
    if (takesInput()) inputs.push({kind: INPUT.focusLost});
  });

  // ---- clicks, taps and full screen ------------------------------------------
  // A tap on the running program is a key for it (Esc: it ends the
  // demonstration, or the help page shown). It is given once no second tap
  // has made it a double tap, which toggles full screen instead. A mouse
  // click starts the program but is no key: a double click toggles full
  // screen.
  const TAP_CODE = 'Escape';
  const TAP_MAX_MOVE = 16;        // CSS pixels a finger may slide in a tap
  const DOUBLE_TAP_MS = 350;
  const DOUBLE_TAP_DISTANCE = 48;
  let pointerKind = 'mouse';      // what the last press on the picture was made with
  let tapDown = null;             // the finger on the picture, while it is there
  let lastTap = null;
  let pendingTap = null;

  function setTouch(value) {
    if (touch === value) return;
    touch = value;
    showPrompt();
  }

  function tapKey() {
    pendingTap = null;
    if (!takesInput()) return;
    inputs.push({kind: INPUT.keyDown, code: TAP_CODE}, {kind: INPUT.keyUp, code: TAP_CODE});
  }

  stage.addEventListener('pointerdown', (event) => {
    pointerKind = event.pointerType;
    if (event.pointerType === 'mouse') return;
    setTouch(true);
    tapDown = {id: event.pointerId, x: event.clientX, y: event.clientY};
  });
  stage.addEventListener('pointercancel', () => {
    tapDown = null;
  });
  stage.addEventListener('pointerup', (event) => {
    if (!tapDown || event.pointerId !== tapDown.id) return;
    const moved = Math.hypot(event.clientX - tapDown.x, event.clientY - tapDown.y);
    tapDown = null;
    if (moved > TAP_MAX_MOVE) return;
    const tap = {time: event.timeStamp, x: event.clientX, y: event.clientY};
    if (lastTap && tap.time - lastTap.time < DOUBLE_TAP_MS &&
        Math.hypot(tap.x - lastTap.x, tap.y - lastTap.y) < DOUBLE_TAP_DISTANCE) {
      lastTap = null;
      clearTimeout(pendingTap);
      pendingTap = null;
      toggleFullScreen();
      return;
    }
    lastTap = tap;
    // The tap that starts the program is no key for it (the click after it
    // starts it).
    if (takesInput()) pendingTap = setTimeout(tapKey, DOUBLE_TAP_MS);
  });
  stage.addEventListener('click', () => start());
  stage.addEventListener('dblclick', (event) => {
    if (pointerKind !== 'mouse') return;
    event.preventDefault();
    toggleFullScreen();
  });

  const fullScreenElement = () => document.fullscreenElement ||
                                  document.webkitFullscreenElement || null;

  function toggleFullScreen() {
    let asked;
    if (fullScreenElement()) {
      asked = (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else if (stage.requestFullscreen || stage.webkitRequestFullscreen) {
      asked = (stage.requestFullscreen || stage.webkitRequestFullscreen).call(stage);
    }
    Promise.resolve(asked).catch((error) => {
      showNotice('fullScreen', 'No full screen: ' + error.message);
    });
  }

  fullScreenButton.hidden = !(document.fullscreenEnabled || document.webkitFullscreenEnabled);
  fullScreenButton.addEventListener('click', (event) => {
    // Pressed with the mouse, the button keeps no focus: the next key is the page's.
    if (event.detail > 0) fullScreenButton.blur();
    toggleFullScreen();
  });
  const onFullScreenChange = () => {
    if (fullScreenElement()) showNotice('fullScreen', '');
    fullScreenButton.textContent = fullScreenElement() ? 'Leave full screen' : 'Full screen';
  };
  document.addEventListener('fullscreenchange', onFullScreenChange);
  document.addEventListener('webkitfullscreenchange', onFullScreenChange);

  // ---- loading ------------------------------------------------------------------
  // Where the page cannot run at all, it says what to do instead.
  function cannotRun() {
    if (location.protocol === 'file:') {
      return ['Quavex', 'Opened from a file, the page cannot read the files it needs: ' +
                        'browsers do not allow it.',
              ['Serve this folder over http and open its address (in the source tree, ',
               {code: './run.sh web'}, ' does both).']];
    }
    if (typeof WebAssembly !== 'object') {
      return ['Quavex', 'This browser does not run WebAssembly (a setting or a policy may ' +
                        'have turned it off), and Quavex is made of it.',
              'Allow WebAssembly, or open the page in a browser that runs it.'];
    }
    return null;
  }

  const refusal = cannotRun();
  if (refusal) {
    setState('failed');
    showOverlay(refusal);
    return;
  }
  if (typeof QuavexSpeaker !== 'function') throw new Error('speaker.js did not load');
  speaker = new QuavexSpeaker({rate: RATE, capture, onSilent: (why) => showNotice('sound', why)});
  const soundMissing = QuavexSpeaker.missing();
  if (soundMissing) showNotice('sound', soundMissing);

  const files = DATA_FILES.map((name) => fetch(name).then((response) => {
    if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
    return response.arrayBuffer();
  }));
  Promise.resolve().then(() => {
    if (typeof createQuavex !== 'function') throw new Error('quavex.js did not load');
    return Promise.all([createQuavex({qxPage: host, onAbort: fail}), ...files]);
  }).then(([instance, ...buffers]) => {
    module = instance;
    module.FS.mkdir(DATA_DIR);
    DATA_FILES.forEach((name, i) => module.FS.writeFile(DATA_DIR + '/' + name,
                                                          new Uint8Array(buffers[i])));
    setState('ready');
    showPrompt();
  }).catch(fail);
})();
