#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The web page in Debian's chromium, headless, against the recorder: the
canvas at a virtual time is the recorder's screenshot of that time pixel for
pixel, the sound given to the speaker is the recorder's WAV sample for
sample (and with ?quiet the recorder's sound without cue tones), and a real
key ends the program with the page saying so. Around it: every way the page
cannot run or cannot sound ends in words, taps and clicks do what a visitor
expects, and the folder stays small.

    browser_test.py SITE_DIR QUAVEX_RECORD DATA_DIR WORK_DIR
"""

import base64
import gzip
import os
import subprocess
import sys
import threading
import time
import unittest

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))

from cdp import Browser  # noqa: E402
from pictures import read_indexed_png, read_wav_mono16, write_rgb_png  # noqa: E402
from serve_web import make_server  # noqa: E402

SITE, RECORDER, DATA, WORK = (os.path.abspath(p) for p in sys.argv[1:5]) if len(
    sys.argv) >= 5 else (None,) * 4

RATE = 48000
TITLE_MS = 1000          # the title picture is whole
ACCORDS_MS = 17000       # after the first five-voice Accords have played
SOUND_SPAN_MS = (15500, 16500)  # one second while they sound
QUIET_STOP_MS = 6500
# The cues after the screen has slid in (4.0 to 4.3 s), then the first
# Accords entered and previewed (from 5 s).
QUIET_SPAN_MS = (4000, 6000)
# The start click (11 to 22 ms) and the calibration's silence, then the title.
START_SPAN_MS = (0, 1000)
SLOW_START_STOP_MS = 1500
SILENT_MS = 6000         # past the slide of the working screen and the first Accords
FIRST_KEY_READ_MS = 4200  # the program's first key read: a key it has seen ends it there
PAST_FIRST_KEY_READ_MS = 5000
EDITOR_READS_KEYS_MS = 7200  # the editor reads keys from about 6.9 s on
# The folder as a static host serves it (bytes, and gzip -9 bytes).
SITE_BYTES_MAX = 400 * 1024
SITE_GZIP_BYTES_MAX = 150 * 1024
# A host name that is not this computer to the browser, so the page's
# origin is not a secure one, though the server is ours.
PLAIN_HOST = "quavex.test"
PLAIN_HOST_ARGS = ("--host-resolver-rules=MAP %s 127.0.0.1" % PLAIN_HOST,)
# The one-bit modifiers of a PC keyboard and the system keys of newer ones.
MODIFIERS = [("ShiftLeft", "Shift", 16), ("ControlLeft", "Control", 17), ("AltLeft", "Alt", 18),
             ("CapsLock", "CapsLock", 20), ("NumLock", "NumLock", 144),
             ("ScrollLock", "ScrollLock", 145), ("MetaLeft", "Meta", 91)]

OVERLAY_TEXT = "document.getElementById('overlay').innerText"
OVERLAY_OPEN = "document.getElementById('overlay').dataset.open === 'true'"
NOTICE_TEXT = "document.getElementById('notice').innerText"
# In brackets, so that a comparison after it compares the whole of it.
FULL_SCREEN = "(document.fullscreenElement ? document.fullscreenElement.id : null)"
# The middle of the full screen button once a click there reaches it (out of
# full screen, the bar laid out again), else null.
FULL_SCREEN_BUTTON = """(() => {
  const button = document.getElementById('full-screen');
  const r = button.getBoundingClientRect();
  const x = r.x + r.width / 2, y = r.y + r.height / 2;
  return document.elementFromPoint(x, y) === button ? [x, y] : null;
})()"""

# A point of the overlay where none of its buttons is (the end's "Try the
# editor" lies under the middle of the picture), else null.
OVERLAY_CLEAR_OF_BUTTONS = """(() => {
  const r = document.getElementById('overlay').getBoundingClientRect();
  const x = r.x + r.width / 2, y = r.y + r.height / 10;
  const at = document.elementFromPoint(x, y);
  return at && at.closest('#overlay') && !at.closest('button') ? [x, y] : null;
})()"""

READ_CANVAS = """(() => {
  const data = document.getElementById('screen').getContext('2d')
      .getImageData(0, 0, 640, 350).data;
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000)
    text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
  return btoa(text);
})()"""


def record(until_ms, name, wav=False, cues_off=False):
    """The recorder's screenshot (and WAV) at a virtual time."""
    shot = os.path.join(WORK, name + ".png")
    command = [RECORDER, "--dir", DATA, "--until-ms", str(until_ms), "--screenshot", shot]
    if wav:
        command += ["--wav", os.path.join(WORK, name + ".wav")]
    if cues_off:
        command.append("--cues-off")
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return shot


def live_regions(browser):
    """The text in each live region of the page, as assistive technology gets it."""
    nodes = {n["nodeId"]: n for n in browser.send("Accessibility.getFullAXTree")["nodes"]}

    def text(node):
        if node.get("ignored"):
            return ""
        if node["role"].get("value") == "StaticText":
            return node.get("name", {}).get("value", "")
        return " ".join(filter(None, (text(nodes[c]) for c in node.get("childIds", [])
                                      if c in nodes)))

    return [text(n) for n in nodes.values()
            if any(p["name"] == "live" and p["value"].get("value") in ("polite", "assertive")
                   for p in n.get("properties", []))]


def inject(browser, source):
    """A script run in every page the browser loads from now on, before the page's own."""
    browser.send("Page.enable")
    browser.send("Page.addScriptToEvaluateOnNewDocument", source=source)


def block(browser, name):
    """The page's file of that name fails to load from now on."""
    browser.send("Network.enable")
    browser.send("Network.setBlockedURLs", urls=["*/" + name])


def recorded_span(name, span_ms):
    """The recorder's WAV samples over a span of virtual time (ms)."""
    wav, rate = read_wav_mono16(os.path.join(WORK, name + ".wav"))
    if rate != RATE:
        raise ValueError("%s.wav runs at %d Hz" % (name, rate))
    first, end = (ms * RATE // 1000 for ms in span_ms)
    return wav[first:end]


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(WORK, exist_ok=True)
        cls.server = make_server(SITE)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.url = "http://127.0.0.1:%d/index.html" % cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def open_page(self, browser, query="", url=None, prompt="Click or press any key to start"):
        browser.navigate((url or self.url) + query)
        browser.wait_for("window.quavex && quavex.state === 'ready'", 30)
        self.assertIn(prompt, browser.evaluate(OVERLAY_TEXT))

    def click_overlay(self, browser):
        """A click on the overlay beside its buttons: the start of what it offers first."""
        point = browser.evaluate(OVERLAY_CLEAR_OF_BUTTONS)
        self.assertIsNotNone(point, "no place on the overlay clear of its buttons")
        browser.click(*point)

    def run_until_stopped(self, browser, until_ms, query="", url=None):
        """Starts with a click and waits until the clock stops; wall seconds taken."""
        self.open_page(browser, "?stop=%d%s" % (until_ms, query), url)
        browser.click(512, 384)
        start = time.monotonic()
        browser.wait_for("quavex.state !== 'starting' && quavex.state !== 'running'",
                         until_ms / 1000 * 3 + 60, poll_s=0.05)
        elapsed = time.monotonic() - start
        self.assertEqual(browser.evaluate("quavex.state"), "stopped")
        return elapsed

    def assert_canvas_is(self, browser, screenshot, name):
        indices, palette = read_indexed_png(screenshot)
        expected = palette[indices]
        rgba = numpy.frombuffer(base64.b64decode(browser.evaluate(READ_CANVAS)),
                                dtype=numpy.uint8).reshape(350, 640, 4)
        actual = rgba[:, :, :3]
        wrong = numpy.argwhere((actual != expected).any(axis=2))
        if len(wrong):
            write_rgb_png(os.path.join(WORK, name + "-canvas.png"), numpy.ascontiguousarray(actual))
            y, x = wrong[0]
            self.fail("%d pixels differ from %s, first at x=%d y=%d: canvas %s, recorder %s" % (
                len(wrong), screenshot, x, y, actual[y, x], expected[y, x]))
        self.assertTrue((rgba[:, :, 3] == 255).all(), "the canvas is opaque")

    def assert_heard_is(self, heard, recorded, span_ms):
        """The sound the page gave its speaker over span_ms is the recorder's."""
        first = span_ms[0] * RATE // 1000
        self.assertEqual(heard["captured"], len(recorded), "the whole span reached the speaker")
        given = numpy.array(heard["samples"], dtype=numpy.int16)
        wrong = numpy.flatnonzero(given != recorded)
        if len(wrong):
            at = wrong[0]
            self.fail("%d of %d samples differ, first at sample %d: page %d, recorder %d" % (
                len(wrong), len(given), first + at, given[at], recorded[at]))

    def test_title_picture_is_the_recorders(self):
        expected = record(TITLE_MS, "title")
        with Browser() as browser:
            self.run_until_stopped(browser, TITLE_MS)
            self.assert_canvas_is(browser, expected, "title")

    def test_picture_and_sound_after_the_first_accords_are_the_recorders(self):
        # The recorder's default speaker model: the page has no other.
        expected = record(ACCORDS_MS, "accords", wav=True)
        recorded = recorded_span("accords", SOUND_SPAN_MS)
        with Browser() as browser:
            elapsed = self.run_until_stopped(browser, ACCORDS_MS,
                                             "&capture=%d-%d" % SOUND_SPAN_MS)
            self.assert_canvas_is(browser, expected, "accords")
            heard = browser.evaluate("quavex.captured()")
            starved = browser.evaluate("quavex.starved")
        # Held to the sound device, not running free (the lower bound only:
        # a loaded machine may well take longer).
        self.assertGreater(elapsed, 0.8 * ACCORDS_MS / 1000)
        self.assertGreater(numpy.abs(recorded).max(), 1000, "the span has sound in it")
        self.assert_heard_is(heard, recorded, SOUND_SPAN_MS)
        print("\n  %.1f s of wall time for %.1f s of virtual time" % (elapsed, ACCORDS_MS / 1000),
              file=sys.stderr)
        # The speaker never ran dry while the program played: no gap in the sound.
        self.assertEqual(starved, 0, "render quanta (2.7 ms each) that found no sound")

    def test_quiet_page_plays_the_music_without_the_cue_tones(self):
        record(QUIET_STOP_MS, "cues", wav=True)
        record(QUIET_STOP_MS, "quiet", wav=True, cues_off=True)
        with_cues = recorded_span("cues", QUIET_SPAN_MS)
        recorded = recorded_span("quiet", QUIET_SPAN_MS)
        # The span holds both: cues that the switch silences, music that it leaves.
        self.assertTrue((with_cues != recorded).any(), "the span has cue tones in it")
        self.assertGreater(numpy.abs(recorded).max(), 1000, "the span has music in it")
        with Browser() as browser:
            self.run_until_stopped(browser, QUIET_STOP_MS, "&quiet&capture=%d-%d" % QUIET_SPAN_MS)
            heard = browser.evaluate("quavex.captured()")
        self.assert_heard_is(heard, recorded, QUIET_SPAN_MS)

    def test_a_slow_start_leaves_no_gap_in_the_sound(self):
        # The page held up for 150 ms just after the run's cushion of
        # silence has gone to the worklet, before the start click, as a busy
        # machine may hold it: four times the cushion.
        inject_stall = """(() => {
          const post = MessagePort.prototype.postMessage;
          let stalled = false;
          MessagePort.prototype.postMessage = function (message, ...rest) {
            const result = post.call(this, message, ...rest);
            if (!stalled && message && message.samples && message.at === -1) {
              stalled = true;
              const until = performance.now() + 150;
              while (performance.now() < until) {}
            }
            return result;
          };
        })();"""
        record(SLOW_START_STOP_MS, "slow-start", wav=True)
        recorded = recorded_span("slow-start", START_SPAN_MS)
        self.assertGreater(numpy.abs(recorded).max(), 1000, "the span has the click in it")
        with Browser() as browser:
            inject(browser, inject_stall)
            self.run_until_stopped(browser, SLOW_START_STOP_MS, "&capture=%d-%d" % START_SPAN_MS)
            self.assertTrue(browser.evaluate("quavex.audio"))
            # Answered after every report the worklet made before it.
            heard = browser.evaluate("quavex.captured()")
            starved = browser.evaluate("quavex.starved")
        self.assertEqual(starved, 0, "render quanta (2.7 ms each) that found no sound")
        # Held back, the start's sound reached the speaker whole.
        self.assert_heard_is(heard, recorded, START_SPAN_MS)

    def test_page_without_sound_runs_silently_at_the_same_pace_and_says_so(self):
        expected = record(SILENT_MS, "silent")
        plain_url = "http://%s:%d/index.html" % (PLAIN_HOST, self.server.server_address[1])
        cases = [
            # A browser that offers the page no sound at all.
            ("no audio context", (), None, "window.AudioContext = undefined;", "gives the page none"),
            # Plain http from anywhere but this computer: the browser keeps
            # the audio worklet to secure pages.
            ("plain http", PLAIN_HOST_ARGS, plain_url, None, "over https"),
        ]
        for label, args, url, script, why in cases:
            with self.subTest(label), Browser(args=args) as browser:
                if script:
                    inject(browser, script)
                if url:
                    browser.navigate(url)
                    self.assertEqual(browser.evaluate(
                        "[isSecureContext, typeof AudioWorklet]"), [False, "undefined"],
                        "the page is not a secure one and has no audio worklet")
                elapsed = self.run_until_stopped(browser, SILENT_MS, url=url)
                self.assertFalse(browser.evaluate("quavex.audio"))
                self.assert_canvas_is(browser, expected, "silent")
                notice = browser.evaluate(NOTICE_TEXT)
                self.assertIn(why, notice)
                self.assertIn("runs silently", notice)
            # Held to the wall clock instead of the sound device.
            self.assertGreater(elapsed, 0.8 * SILENT_MS / 1000)

    def test_where_the_page_cannot_run_it_says_what_to_do(self):
        file_url = "file://" + os.path.join(SITE, "index.html")
        cases = [
            ("from a file", lambda b: None, file_url, ["cannot read the files", "over http",
                                                       "./run.sh web"]),
            ("no WebAssembly", lambda b: inject(b, "delete window.WebAssembly;"), self.url,
             ["does not run WebAssembly", "Allow WebAssembly"]),
            ("no JavaScript",
             lambda b: b.send("Emulation.setScriptExecutionDisabled", value=True), self.url,
             ["with JavaScript, which this browser has turned off", "Allow JavaScript"]),
            # A file of the page lost on the way (a broken connection, a
            # folder copied in part), the page's own script among them.
            ("page.js not loaded", lambda b: block(b, "page.js"), self.url,
             ["could not load its script page.js", "Reload the page"]),
            ("quavex.wasm not loaded", lambda b: block(b, "quavex.wasm"), self.url,
             ["could not run", "Reload the page"]),
        ]
        for label, setup, url, words in cases:
            with self.subTest(label), Browser() as browser:
                setup(browser)
                browser.navigate(url)
                # Given time to get stuck in "Loading…" where it would.
                time.sleep(1)
                text = browser.evaluate(OVERLAY_TEXT)
                for word in words:
                    self.assertIn(word, text)
                self.assertNotIn("Loading", text)
                self.assertTrue(browser.evaluate(OVERLAY_OPEN))

    def test_a_fault_after_the_start_ends_in_its_message_over_the_picture(self):
        cases = [
            # The canvas refuses a picture once the title has been shown.
            ("in the program's drawing", """(() => {
              const put = CanvasRenderingContext2D.prototype.putImageData;
              CanvasRenderingContext2D.prototype.putImageData = function (...args) {
                if (window.quavex && quavex.virtualMs > 500) throw new Error('injected fault');
                return put.apply(this, args);
              };
            })();"""),
            # A promise of the page's own fails while the program runs: the
            # program must not go on behind the message.
            ("beside the program", """(() => {
              const watch = setInterval(() => {
                if (!window.quavex || quavex.virtualMs < 1500) return;
                clearInterval(watch);
                Promise.reject(new Error('injected fault'));
              }, 20);
            })();"""),
        ]
        for label, fault in cases:
            with self.subTest(label), Browser() as browser:
                inject(browser, fault)
                self.open_page(browser)
                browser.click(512, 384)
                browser.wait_for("quavex.state === 'failed'", 30)
                self.assertTrue(browser.evaluate(OVERLAY_OPEN))
                text = browser.evaluate(OVERLAY_TEXT)
                self.assertIn("The demonstration stopped: injected fault", text)
                self.assertIn("Reload the page", text)
                # The picture stays under the words (the title, not a black canvas).
                canvas = browser.evaluate(READ_CANVAS)
                rgba = numpy.frombuffer(base64.b64decode(canvas), dtype=numpy.uint8)
                self.assertTrue(rgba.reshape(-1, 4)[:, :3].any())
                # A click does not start the broken program again.
                browser.click(512, 384)
                # Nor does it run on under the message: the working screen,
                # due to slide in over the title, never comes.
                time.sleep(2.5)
                self.assertEqual(browser.evaluate("quavex.state"), "failed")
                self.assertTrue(browser.evaluate(READ_CANVAS) == canvas,
                                "the picture moves on under the message")

    def test_a_key_ends_the_program_and_the_page_offers_a_new_start(self):
        with Browser() as browser:
            self.open_page(browser)
            # The start gesture is a key too, but none for the program: it
            # keeps running past its first key read (4.2 s), where a key it
            # had seen would end it.
            browser.key("Space", " ", 32)
            browser.wait_for("!['starting', 'running'].includes(quavex.state) || quavex.virtualMs > 5000",
                             60)
            self.assertEqual(browser.evaluate("quavex.state"), "running")
            browser.key("KeyQ", "q", 81)
            browser.wait_for("quavex.state === 'ended'", 30)
            self.assertEqual(browser.evaluate("quavex.exitCode"), 0)
            text = browser.evaluate(OVERLAY_TEXT)
            self.assertIn("has ended", text)
            self.assertIn("start again", text)
            self.assertTrue(browser.evaluate(OVERLAY_OPEN))
            # Said to a screen reader too: the overlay is a live region.
            self.assertTrue(any("The demonstration has ended." in region
                                for region in live_regions(browser)), live_regions(browser))
            # Started again, with its sound: the speaker, asleep a while
            # after the end, plays a second of the new run.
            time.sleep(1)
            self.click_overlay(browser)
            browser.wait_for("quavex.state === 'running' && quavex.runs === 2", 30)
            self.assertEqual(browser.evaluate("quavex.mode"), "demonstration")
            browser.wait_for("quavex.taken > 48000 || quavex.state !== 'running'", 30)
            self.assertEqual(browser.evaluate("quavex.state"), "running")
            self.assertTrue(browser.evaluate("quavex.audio"))
            # The second run goes on past its first key read as the first
            # did, and a key ends it there too.
            browser.wait_for("quavex.state !== 'running' || quavex.virtualMs > %d" %
                             PAST_FIRST_KEY_READ_MS, 60)
            self.assertEqual(browser.evaluate("quavex.state"), "running")
            browser.key("KeyQ", "q", 81)
            browser.wait_for("quavex.state === 'ended'", 30)
            self.assertEqual(browser.evaluate("quavex.exitCode"), 0)
            self.assertIn("The demonstration has ended.", browser.evaluate(OVERLAY_TEXT))

    def test_the_end_of_the_demonstration_offers_the_editor(self):
        with Browser() as browser:
            self.open_page(browser)
            browser.click(512, 384)
            browser.key("KeyQ", "q", 81)
            browser.wait_for("quavex.state === 'ended'", 60)
            # Its button (clicked where it shows) starts the editor, which
            # takes keys as its own: a Space enters a note instead of ending it.
            browser.click(*browser.evaluate("""(() => {
              const button = [...document.querySelectorAll('#overlay button')]
                  .find((b) => b.textContent === 'Try the editor');
              const r = button.getBoundingClientRect();
              return [r.x + r.width / 2, r.y + r.height / 2];
            })()"""))
            browser.wait_for("quavex.state === 'running' && quavex.runs === 2", 30)
            self.assertEqual(browser.evaluate("quavex.mode"), "editor")
            browser.wait_for("quavex.clockMs > %d || quavex.state !== 'running'" %
                             EDITOR_READS_KEYS_MS, 60)
            self.assertFalse(browser.evaluate("quavex.scoreUnsaved"))
            browser.key("Space", " ", 32)
            browser.wait_for("quavex.scoreUnsaved || quavex.state !== 'running'", 10)
            self.assertEqual(browser.evaluate("quavex.state"), "running")
            self.assertTrue(browser.evaluate("quavex.scoreUnsaved"))

    def test_a_sound_device_that_will_not_wake_again_leaves_the_next_run_silent(self):
        with Browser() as browser:
            # The sound starts for the first run; asleep after its end, the
            # browser refuses to wake it.
            inject(browser, """(() => {
              const resume = AudioContext.prototype.resume;
              let calls = 0;
              AudioContext.prototype.resume = function () {
                calls += 1;
                return calls === 1 ? resume.call(this)
                    : Promise.reject(new DOMException('refused by the test', 'InvalidStateError'));
              };
            })();""")
            self.open_page(browser)
            browser.click(512, 384)
            browser.key("KeyQ", "q", 81)
            browser.wait_for("quavex.state === 'ended'", 60)
            self.assertTrue(browser.evaluate("quavex.audio"))
            time.sleep(1)
            self.click_overlay(browser)
            browser.wait_for("quavex.state !== 'starting' && quavex.state !== 'running' || "
                             "quavex.virtualMs > 2000", 30)
            self.assertEqual(browser.evaluate("quavex.state"), "running")
            self.assertEqual(browser.evaluate("quavex.mode"), "demonstration")
            self.assertFalse(browser.evaluate("quavex.audio"))
            notice = browser.evaluate(NOTICE_TEXT)
            self.assertIn("refused by the test", notice)
            self.assertIn("runs silently", notice)

    def test_a_key_pressed_while_the_program_starts_is_kept(self):
        with Browser() as browser:
            # A slow sound device: the start takes a second before the program runs.
            inject(browser, """(() => {
              const add = AudioWorklet.prototype.addModule;
              AudioWorklet.prototype.addModule = function (...args) {
                return new Promise((done) => setTimeout(done, 1000))
                    .then(() => add.apply(this, args));
              };
            })();""")
            self.open_page(browser)
            browser.click(512, 384)
            self.assertEqual(browser.evaluate("quavex.state"), "starting")
            browser.key("KeyQ", "q", 81)
            # The program has the key at its first key read and ends there.
            browser.wait_for("quavex.state === 'ended' || quavex.virtualMs > %d" %
                             PAST_FIRST_KEY_READ_MS, 60)
            self.assertEqual(browser.evaluate("quavex.state"), "ended")
            self.assertTrue(browser.evaluate("quavex.audio"))

    def press_modifiers(self, browser):
        for code, key, key_code in MODIFIERS:
            browser.key(code, key, key_code)

    def test_modifiers_and_mouse_clicks_are_no_keys_and_a_double_click_is_full_screen(self):
        with Browser() as browser:
            self.open_page(browser)
            self.press_modifiers(browser)
            time.sleep(0.3)
            self.assertEqual(browser.evaluate("quavex.state"), "ready",
                             "a modifier alone started the page")
            # The first click starts the program; the double click puts the
            # picture in full screen and takes it out again.
            browser.double_click(512, 384)
            browser.wait_for("quavex.state === 'running'", 30)
            browser.wait_for(FULL_SCREEN + " === 'stage'", 10)
            browser.double_click(512, 384)
            browser.wait_for(FULL_SCREEN + " === null", 10)
            # The button beside the picture does it too.
            browser.click(*browser.wait_for(FULL_SCREEN_BUTTON, 10))
            browser.wait_for(FULL_SCREEN + " === 'stage'", 10)
            browser.double_click(512, 384)
            browser.wait_for(FULL_SCREEN + " === null", 10)
            self.press_modifiers(browser)
            # Past the program's first key read, where a key it had seen
            # would have ended it: none of those was one.
            browser.wait_for("quavex.state !== 'running' || quavex.virtualMs > %d" %
                             PAST_FIRST_KEY_READ_MS, 60)
            self.assertEqual(browser.evaluate("quavex.state"), "running")
            browser.key("KeyQ", "q", 81)
            browser.wait_for("quavex.state === 'ended'", 30)

    def test_a_refused_full_screen_is_said_beside_the_sound_notice_until_it_works(self):
        with Browser() as browser:
            # No sound at all, and the first request for full screen refused.
            inject(browser, """(() => {
              window.AudioContext = undefined;
              const request = Element.prototype.requestFullscreen;
              let calls = 0;
              Element.prototype.requestFullscreen = function (...args) {
                calls += 1;
                return calls === 1 ? Promise.reject(new TypeError('refused by the test'))
                    : request.apply(this, args);
              };
            })();""")
            self.open_page(browser)
            browser.double_click(512, 384)
            browser.wait_for(NOTICE_TEXT + ".includes('refused by the test')", 10)
            notice = browser.evaluate(NOTICE_TEXT)
            self.assertIn("No full screen", notice)
            self.assertIn("gives the page none", notice, "the sound's line stays")
            browser.double_click(512, 384)
            browser.wait_for(FULL_SCREEN + " === 'stage'", 10)
            # Once in full screen, the refusal is no longer said.
            notice = browser.wait_for("(() => { const text = %s; "
                                      "return !text.includes('No full screen') && text; })()"
                                      % NOTICE_TEXT, 10)
            self.assertIn("gives the page none", notice)

    def start_on_touch_screen(self, browser):
        """On an emulated phone, the demonstration started by a tap and past its title."""
        browser.emulate_touch_screen()
        self.open_page(browser, prompt="Tap to start")
        browser.tap(512, 384)
        browser.wait_for("quavex.state === 'running' && quavex.virtualMs > 1000", 30)

    def test_on_a_touch_screen_a_tap_ends_the_demonstration_and_a_double_tap_is_full_screen(self):
        with Browser() as browser:
            self.start_on_touch_screen(browser)
            browser.tap(512, 384)
            browser.tap(512, 384)
            browser.wait_for(FULL_SCREEN + " === 'stage'", 10)
            browser.tap(512, 384)
            browser.tap(512, 384)
            browser.wait_for(FULL_SCREEN + " === null", 10)
            # Neither double tap was a key: the program runs past its first key read.
            browser.wait_for("quavex.state !== 'running' || quavex.virtualMs > %d" %
                             PAST_FIRST_KEY_READ_MS, 60)
            self.assertEqual(browser.evaluate("quavex.state"), "running")
            browser.tap(512, 384)
            browser.wait_for("quavex.state === 'ended'", 30)
            self.assertEqual(browser.evaluate("quavex.exitCode"), 0)
            self.assertIn("Tap to start again", browser.evaluate(OVERLAY_TEXT))

    def test_the_page_has_its_icon_and_names_and_nothing_it_asks_for_is_missing(self):
        with Browser() as browser:
            browser.send("Network.enable")
            self.open_page(browser)
            icon = browser.evaluate("""fetch(document.querySelector('link[rel=icon]').href)
                .then((r) => r.arrayBuffer()).then((b) => btoa(String.fromCharCode(
                    ...new Uint8Array(b))))""")
            # The tab asks for its icon after the load.
            time.sleep(0.5)
            browser.evaluate("0")
            regions = live_regions(browser)
            names = [n.get("name", {}).get("value") for n in browser.send(
                "Accessibility.getFullAXTree")["nodes"] if n["role"].get("value") == "image"]
        answers = [(e["params"]["response"]["url"], e["params"]["response"]["status"])
                   for e in browser.events if e["method"] == "Network.responseReceived"]
        self.assertTrue(any(url.endswith("/quavex.wasm") for url, _ in answers), answers)
        self.assertEqual([a for a in answers if a[1] >= 400], [])
        with open(os.path.join(DATA, "icons", "hicolor", "32x32", "apps", "quavex.png"),
                  "rb") as f:
            self.assertEqual(base64.b64decode(icon), f.read(), "the project's own icon")
        self.assertTrue(any(name and "Quavex" in name for name in names), names)
        self.assertTrue(any("Click or press any key to start" in r for r in regions), regions)

    def test_the_folder_is_small(self):
        total = packed = 0
        for name in os.listdir(SITE):
            with open(os.path.join(SITE, name), "rb") as f:
                data = f.read()
            total += len(data)
            packed += len(gzip.compress(data, 9))
        print("\n  the folder: %d bytes, %d gzipped" % (total, packed), file=sys.stderr)
        self.assertLess(total, SITE_BYTES_MAX)
        self.assertLess(packed, SITE_GZIP_BYTES_MAX)


if __name__ == "__main__":
    if SITE is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1], verbosity=2)
