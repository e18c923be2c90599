// SPDX-License-Identifier: MIT
// The page around the program: the overlay, the canvas, the bar below it,
// the sound device, the keys and taps, and the two ways the program runs:
// the demonstration and the editor played from the keyboard (as quavex
// --edit), with the visitor's files beside the picture (files.js) and its
// Score in a link (share.js). The program itself (quavex.js, quavex.wasm)
// runs on this thread and gives the browser its turn at every wait.
//
// URL parameters: ?quiet switches the cue tones off, as any argument does on
// the desktop; ?edit offers the editor first; a fragment #score=... (a
// share link) offers the editor with that Score. For tests: ?stop=MS stops
// the program's clock at virtual time MS with that moment's picture on the
// canvas, and ?capture=FROM-TO keeps the sound given to the speaker between
// those virtual times (ms).
'use strict';

(() => {
  const RATE = 48000;
  const DATA_FILES = ['qvx.hlp', 'gaudeamu.snd'];
  const DATA_DIR = '/quavex';
  // The visitor's files, where the editor's Save and Load find them.
  const WORK_DIR = '/work';
  // The data file offered in a new storage: a Block to load and play.
  const SAMPLE_FILE = 'gaudeamu.snd';
  const SCORE_BYTES = 6090;
  // The name of the Score kept after a fault, as the desktop's rescue names it.
  const RESCUE_FILE = 'rescue1.qvs';
  const EDITOR = 'editor';
  const DEMONSTRATION = 'demonstration';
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
  const editFirst = params.has('edit');

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  // Opaque: the compositor need not blend the picture with the page.
  const context2d = canvas.getContext('2d', {alpha: false});
  const image = context2d.createImageData(canvas.width, canvas.height);
  const overlay = document.getElementById('overlay');
  const overlayLines = document.getElementById('overlay-lines');
  const notice = document.getElementById('notice');
  const fullScreenButton = document.getElementById('full-screen');
  const shareButton = document.getElementById('share');
  const filesPanel = document.getElementById('files');
  const openFileButton = document.getElementById('open-file');
  const fileInput = document.getElementById('file-input');

  // What the page knows of the run, also read by the browser test.
  const page = window.quavex = {
    state: 'loading',  // loading, ready, starting, running, ended, stopped, failed
    exitCode: null,
    audio: false,
    runs: 0,
    get taken() { return speaker.taken; },      // samples played in this run
    get starved() { return speaker.starved; },  // quanta of gaps in its sound
    virtualMs: 0,      // the program's clock at the last picture
    // The program's clock now (ms), or -1 when it is not running.
    get clockMs() { return module ? module._qx_web_now_ms() : -1; },
    captured: () => speaker.captured(),
    mode: null,        // the run's, or the last run's: 'demonstration' or 'editor'
    // The editor's Score (running, or after its end) as a Score file's bytes, or null.
    scoreFile: () => {
      const score = readScore();
      return score && Array.from(score);
    },
    get scoreUnsaved() { return scoreUnsaved(); },
    get helpShown() { return helpShown(); },
    get files() { return files ? files.files.map((file) => file.name) : []; },
    shareLink: null,   // the last link made by Share
  };

  window.addEventListener('error', (event) => fail(event.error || event.message));
  window.addEventListener('unhandledrejection', (event) => fail(event.reason));

  let module = null;
  let speaker = null;
  let files = null;
  let inputs = [];
  // The Score of a share link: {score, blocks} or {error}; null without one.
  let shared = null;
  let sharedTaken = false;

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
    showPanels();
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

  // What a click or a key on the overlay starts: the editor first where the
  // address asks for it, else the demonstration; after any end the
  // demonstration again, the editor a button beside it.
  const nextMode = () => page.state === 'ready' && (editFirst || shared) ? EDITOR : DEMONSTRATION;

  function startPrompt() {
    const verb = touch ? 'Tap' : 'Click or press any key';
    if (nextMode() === EDITOR) return verb + ' to start the editor';
    if (page.state !== 'ended') return verb + ' to start';
    return verb + (page.mode === DEMONSTRATION ? ' to start again' : ' to start the demonstration');
  }

  function sharedLine() {
    if (shared.error) {
      return 'The Score of this link cannot be read: ' + shared.error + '. The editor starts ' +
             'with an empty Score.';
    }
    const blocks = shared.blocks === 1 ? '1 Block' : shared.blocks + ' Blocks';
    return 'A Score shared by a link (' + blocks + '), to open in the editor.';
  }

  function showPrompt() {
    if (page.state !== 'ready' && page.state !== 'ended') return;
    const lines = ['Quavex'];
    if (page.state === 'ended') {
      lines.push(page.mode === EDITOR ? 'The editor has ended.' : 'The demonstration has ended.');
    } else if (shared && !sharedTaken) {
      lines.push(sharedLine());
    }
    lines.push(startPrompt());
    const other = nextMode() === EDITOR ? {label: 'Watch the demonstration', mode: DEMONSTRATION}
                                        : {label: 'Try the editor', mode: EDITOR};
    showOverlay(lines, [{label: other.label, action: () => start(other.mode)}]);
    showPanels();
  }

  // The files beside the picture while the editor runs or is offered, or
  // while they have news; Share while the editor runs.
  function showPanels() {
    const editing = page.mode === EDITOR && takesInput();
    const idle = page.state === 'ready' || page.state === 'ended';
    filesPanel.hidden = !files || !(editing || files.hasNews() ||
                                    (idle && (nextMode() === EDITOR || page.mode === EDITOR)));
    shareButton.hidden = !editing;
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
    // A file the editor saves, into the storage first: 0 stored, 1 the
    // storage is full, 2 it refused.
    storeFile(name, bytes) {
      stillRunning();
      return files.store(name, bytes);
    },
  };

  // ---- the editor's Score ---------------------------------------------------
  // These calls come while the program sleeps in a wait: straight to its
  // exports (ccall would wait for the program's end), which only read.
  function readScore() {
    if (!module) return null;
    const at = module._qx_web_score_file();
    return at ? module.HEAPU8.slice(at, at + SCORE_BYTES) : null;
  }

  // Also after a fault that stopped the editor, whose Score is still there.
  function scoreUnsaved() {
    return !!module && page.mode === EDITOR && (takesInput() || page.state === 'failed') &&
           module._qx_web_score_unsaved() === 1;
  }

  const helpShown = () => !!module && module._qx_web_help_shown() === 1;

  // The program's own check of a file's bytes: 1 a block file, 2 a Score file, 0 neither.
  function kindOf(bytes) {
    if (bytes.length > SCORE_BYTES) return 0;
    module.HEAPU8.set(bytes, module._qx_web_file_buffer());
    return module._qx_web_file_kind(bytes.length);
  }

  // Closing or reloading the tab with the Score unsaved asks first.
  window.addEventListener('beforeunload', (event) => {
    if (!scoreUnsaved()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // ---- starting and ending ---------------------------------------------------
  function start(mode = nextMode()) {
    if (page.state !== 'ready' && page.state !== 'ended') return;
    page.mode = mode;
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
      const withScore = mode === EDITOR && takeSharedScore();
      setState('running');
      closeOverlay();
      return module.ccall('qx_web_run', 'number', ['number', 'number', 'number', 'number', 'number'],
                          [quiet ? 1 : 0, audio ? 1 : 0, stopMs, mode === EDITOR ? 1 : 0,
                           withScore ? 1 : 0], {async: true}).then(ended);
    }).catch(fail);
  }

  // The first start of the editor takes a share link's Score, into the
  // program's buffer for it: true when there is one to begin with. A link
  // that cannot be read is said beside the picture while the editor runs.
  function takeSharedScore() {
    if (!shared || sharedTaken) return false;
    sharedTaken = true;
    if (shared.error) {
      showNotice('share', 'The link\'s Score could not be read (' + shared.error + '): the ' +
                          'editor began with an empty Score.');
      return false;
    }
    module.HEAPU8.set(shared.score, module._qx_web_start_score());
    return true;
  }

  function ended(code) {
    if (page.state !== 'running') return;
    page.exitCode = code;
    showNotice('share', '');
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
    // Nothing to show in full screen but the message.
    if (loading) fullScreenButton.hidden = true;
    if (speaker) speaker.suspend();
    const what = error && error.message ? error.message : String(error);
    const which = page.mode === EDITOR ? 'The editor' : 'The demonstration';
    const lines = ['Quavex', which + (loading ? ' could not run: ' : ' stopped: ') + what,
                   'Reload the page to try again.'];
    // The editor's unsaved work is not lost with it: the Score as a file, to
    // drop on the page after the reload (the tab asks before it goes too).
    const rescue = scoreUnsaved() && readScore();
    if (!rescue) {
      showOverlay(lines);
      return;
    }
    lines.push('The Score is not saved: keep it as a file, and after the reload drop it on the ' +
               'page and load it (F10, l, d).');
    showOverlay(lines, [{label: 'Download the Score (' + RESCUE_FILE + ')',
                         action: () => download(RESCUE_FILE, rescue)}]);
  }

  function download(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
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
  // buttons, nor Esc, after which browsers allow no sound, nor F5, which
  // reloads the page here (once the program runs, it is the program's key);
  // Enter or Space on a button presses that button.
  function startsProgram(event) {
    if (event.repeat || MODIFIER_KEYS.has(event.key)) return false;
    if (event.ctrlKey || event.altKey || event.metaKey) return false;
    if (event.key === 'Tab' || event.key === 'Escape' || event.key === 'F5') return false;
    return !(event.target instanceof HTMLButtonElement &&
             (event.key === 'Enter' || event.key === ' '));
  }

  const takesInput = () => page.state === 'starting' || page.state === 'running';

  // The keys the editor takes with Ctrl held: the note values (Ctrl+B, Ctrl+C)
  // and a sharp (Ctrl+Space). Other Ctrl shortcuts stay the browser's.
  const EDITOR_CTRL_CODES = new Set(['KeyB', 'KeyC', 'Space']);

  // Whether the browser keeps a key for its own shortcut: those with the
  // system key, and those with Ctrl that the program does not take.
  function browserKeeps(event) {
    if (/^(Control|Meta)/.test(event.code)) return false;
    if (event.metaKey) return true;
    return event.ctrlKey && !(page.mode === EDITOR && EDITOR_CTRL_CODES.has(event.code));
  }

  // In the editor the page's own controls (the buttons and links beside the
  // picture, the share link) keep their keys: Tab moves to them, Esc comes
  // back to the editor. The demonstration has every key.
  const onControl = (target) => page.mode === EDITOR && target instanceof Element &&
                                !!target.closest('button, a, input, select, textarea');

  // Whether a key is the page's rather than the program's.
  function pageKey(event) {
    if (page.mode !== EDITOR) return false;
    if (onControl(event.target)) return true;
    return event.key === 'Tab' && !(event.ctrlKey || event.altKey || event.metaKey);
  }

  document.addEventListener('keydown', (event) => {
    if (takesInput()) {
      if (event.code === swallowed) return;
      if (pageKey(event)) {
        if (event.key === 'Escape' && onControl(event.target)) {
          event.preventDefault();
          event.target.blur();
        }
        return;
      }
      if (!browserKeeps(event)) event.preventDefault();
      // A key the keyboard repeats is pressed again, as the program's keyboard expects.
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
    if (takesInput() && !pageKey(event)) {
      inputs.push({kind: INPUT.keyUp, code: event.code});
      event.preventDefault();
    }
  });
  // Keys held while a page control takes the focus are let go: their
  // release goes to the control.
  document.addEventListener('focusin', (event) => {
    if (takesInput() && onControl(event.target)) inputs.push({kind: INPUT.focusLost});
  });
  // Keys held while the page loses the focus are let go, as their release
  // would never arrive.
  window.addEventListener('blur', () => {
    swallowed = null;
    if (takesInput()) inputs.push({kind: INPUT.focusLost});
  });

  // ---- clicks, taps and full screen ------------------------------------------
  // A tap on the running demonstration is a key for it (Esc: it ends the
  // demonstration, or the help page shown); in the editor, which is played
  // from a keyboard, a tap is a key only while a help page is shown, and
  // closes it. It is given once no second tap has made it a double tap,
  // which toggles full screen instead. A long press, or two fingers, is no
  // tap. A mouse click starts the program but is no key: a double click
  // toggles full screen.
  const TAP_CODE = 'Escape';
  const TAP_MAX_MOVE = 16;        // CSS pixels a finger may slide in a tap
  const TAP_MAX_MS = 500;         // a finger held longer makes a long press
  const DOUBLE_TAP_MS = 350;
  const DOUBLE_TAP_DISTANCE = 48;
  let pointerKind = 'mouse';      // what the last press on the picture was made with
  let tapDown = null;             // the finger on the picture, while it is there
  const fingers = new Set();      // the fingers on the picture
  let lastTap = null;
  let pendingTap = null;

  function setTouch(value) {
    if (touch === value) return;
    touch = value;
    showPrompt();
  }

  function tapKey() {
    pendingTap = null;
    if (!takesInput() || (page.mode === EDITOR && !helpShown())) return;
    inputs.push({kind: INPUT.keyDown, code: TAP_CODE}, {kind: INPUT.keyUp, code: TAP_CODE});
  }

  stage.addEventListener('pointerdown', (event) => {
    pointerKind = event.pointerType;
    if (event.pointerType === 'mouse') return;
    setTouch(true);
    fingers.add(event.pointerId);
    // A second finger makes a pinch, no tap.
    tapDown = fingers.size === 1 ? {id: event.pointerId, x: event.clientX, y: event.clientY,
                                    time: event.timeStamp} : null;
  });
  const fingerUp = (event) => fingers.delete(event.pointerId);
  stage.addEventListener('pointercancel', (event) => {
    fingerUp(event);
    tapDown = null;
  });
  stage.addEventListener('pointerup', (event) => {
    fingerUp(event);
    if (!tapDown || event.pointerId !== tapDown.id) return;
    const moved = Math.hypot(event.clientX - tapDown.x, event.clientY - tapDown.y);
    const held = event.timeStamp - tapDown.time;
    tapDown = null;
    if (moved > TAP_MAX_MOVE || held > TAP_MAX_MS) return;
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
  fullScreenButton.addEventListener('click', () => toggleFullScreen());
  // Pressed with the mouse, a button or link below or beside the picture
  // keeps no focus: the next key is the program's.
  document.addEventListener('click', (event) => {
    const control = event.target instanceof Element &&
                    event.target.closest('#bar button, #files button, #files a');
    if (control && event.detail > 0) control.blur();
  });
  const onFullScreenChange = () => {
    if (fullScreenElement()) showNotice('fullScreen', '');
    fullScreenButton.textContent = fullScreenElement() ? 'Leave full screen' : 'Full screen';
  };
  document.addEventListener('fullscreenchange', onFullScreenChange);
  document.addEventListener('webkitfullscreenchange', onFullScreenChange);

  // ---- the visitor's files and share links ---------------------------------------
  // The Score in a link, copied; shown to copy by hand where the browser
  // will not let the page write to the clipboard.
  async function share() {
    const score = readScore();
    if (!score) return;
    const link = await QuavexShare.linkFor(score, location.origin + location.pathname);
    if (link.blocks === 0) {
      files.say('The Score is empty: there is nothing to share yet.');
      return;
    }
    page.shareLink = link.url;
    const box = document.createElement('input');
    box.id = 'share-link';
    box.readOnly = true;
    box.value = link.url;
    box.setAttribute('aria-label', 'The link to this Score');
    const blocks = link.blocks === 1 ? '1 Block' : link.blocks + ' Blocks';
    let copied = false;
    try {
      await navigator.clipboard.writeText(link.url);
      copied = true;
    } catch (error) {
      console.warn('quavex: the link is not copied:', error);
    }
    files.show(copied ? 'The link to this Score (' + blocks + ') is copied: '
                      : 'Copy this link to the Score (' + blocks + '); the browser did not ' +
                        'let the page copy it: ', box);
    if (!copied) {
      box.focus();
      box.select();
    }
  }
  shareButton.addEventListener('click', () => share().catch(fail));

  const hasFiles = (event) => !!event.dataTransfer &&
                              Array.from(event.dataTransfer.types).includes('Files');
  function addFiles(list) {
    if (!files || !list.length) return;
    files.add(Array.from(list)).catch((error) => files.say('Not stored: ' +
                                                           (error.message || error) + '.'));
  }
  // Files dragged over the page are marked as taken while they are over it.
  let dragEnd = null;
  function dragging(on) {
    clearTimeout(dragEnd);
    if (on) {
      document.body.dataset.drop = '';
      dragEnd = setTimeout(() => dragging(false), 300);
    } else {
      delete document.body.dataset.drop;
    }
  }
  document.addEventListener('dragover', (event) => {
    if (!hasFiles(event) || !files) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    dragging(true);
  });
  document.addEventListener('drop', (event) => {
    if (!hasFiles(event)) return;
    event.preventDefault();
    dragging(false);
    addFiles(event.dataTransfer.files);
  });
  openFileButton.addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    addFiles(fileInput.files);
    fileInput.value = '';
  });
  // A share link pasted into this tab's address opens it as a new page
  // would (after the question, when the Score is unsaved).
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith('#score=')) location.reload();
  });

  // ---- loading ------------------------------------------------------------------
  // Where the visitor's files are kept, when it is not the browser's storage.
  function sayStorage(storage) {
    if (storage.waiting) {
      showNotice('files', 'Your files stay in this page for now: the browser\'s storage has ' +
                          'not answered yet (a page of this site in the tab\'s history may ' +
                          'hold it); they go into it once it does.');
    } else if (storage.why) {
      showNotice('files', 'Your files stay only while this page is open: the browser gives ' +
                          'it no storage (' + storage.why + ').');
    } else {
      showNotice('files', '');
    }
  }

  // The storage answered after the page went on without it.
  function storageLate() {
    if (!files) return;
    sayStorage(files.storage);
    files.refresh().catch((error) => files.say('The files could not be read: ' +
                                               (error.message || error) + '.'));
  }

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
    fullScreenButton.hidden = true;
    showOverlay(refusal);
    return;
  }
  for (const [script, name] of [['speaker.js', 'QuavexSpeaker'], ['files.js', 'QuavexFiles'],
                                ['share.js', 'QuavexShare']]) {
    if (!window[name]) throw new Error(script + ' did not load');
  }
  speaker = new QuavexSpeaker({rate: RATE, capture, onSilent: (why) => showNotice('sound', why)});
  const soundMissing = QuavexSpeaker.missing();
  if (soundMissing) showNotice('sound', soundMissing);

  const dataFiles = DATA_FILES.map((name) => fetch(name).then((response) => {
    if (!response.ok) throw new Error(name + ': ' + response.status + ' ' + response.statusText);
    return response.arrayBuffer();
  }));
  Promise.resolve().then(() => {
    if (typeof createQuavex !== 'function') throw new Error('quavex.js did not load');
    return Promise.all([createQuavex({qxPage: host, onAbort: fail}), ...dataFiles]);
  }).then(([instance, ...buffers]) => {
    module = instance;
    module.FS.mkdir(DATA_DIR);
    const data = DATA_FILES.map((name, i) => ({name, bytes: new Uint8Array(buffers[i])}));
    for (const {name, bytes} of data) module.FS.writeFile(DATA_DIR + '/' + name, bytes);
    return Promise.all([QuavexStorage.open(data.filter((file) => file.name === SAMPLE_FILE),
                                           storageLate),
                        QuavexShare.scoreFrom(location.hash, kindOf)]);
  }).then(([storage, link]) => {
    sayStorage(storage);
    files = new QuavexFiles({storage, fs: module.FS, dir: WORK_DIR, kindOf,
                             onChange: showPanels});
    shared = link;
    return files.refresh(false);
  }).then(() => {
    setState('ready');
    showPrompt();
  }).catch(fail);
})();
