#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The web page in Debian's chromium, headless, against the recorder: the
canvas at a virtual time is the recorder's screenshot of that time pixel for
pixel, the sound given to the speaker is the recorder's WAV sample for
sample (and with ?quiet the recorder's sound without cue tones), and a real
key ends the program with the page saying so.

    browser_test.py SITE_DIR QUAVEX_RECORD DATA_DIR WORK_DIR
"""

import base64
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
SILENT_MS = 6000         # past the slide of the working screen and the first Accords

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

    def open_page(self, browser, query=""):
        browser.navigate(self.url + query)
        browser.wait_for("window.quavex && quavex.state === 'ready'", 30)
        self.assertIn("Click or press any key to start", browser.evaluate(
            "document.getElementById('overlay').innerText"))

    def run_until_stopped(self, browser, until_ms, query=""):
        """Starts with a click and waits until the clock stops; wall seconds taken."""
        self.open_page(browser, "?stop=%d%s" % (until_ms, query))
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

    def test_page_without_sound_runs_silently_at_the_same_pace(self):
        expected = record(SILENT_MS, "silent")
        with Browser() as browser:
            # A browser that offers the page no sound at all.
            browser.send("Page.enable")
            browser.send("Page.addScriptToEvaluateOnNewDocument",
                         source="window.AudioContext = undefined;")
            elapsed = self.run_until_stopped(browser, SILENT_MS)
            self.assertFalse(browser.evaluate("quavex.audio"))
            self.assert_canvas_is(browser, expected, "silent")
        # Held to the wall clock instead of the sound device.
        self.assertGreater(elapsed, 0.8 * SILENT_MS / 1000)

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
            text = browser.evaluate("document.getElementById('overlay').innerText")
            self.assertIn("has ended", text)
            self.assertIn("start again", text)
            self.assertFalse(browser.evaluate("document.getElementById('overlay').hidden"))
            # Started again, with its sound: the speaker, asleep a while
            # after the end, plays a second of the new run.
            time.sleep(1)
            browser.click(512, 384)
            browser.wait_for("quavex.state === 'running' && quavex.runs === 2", 30)
            browser.wait_for("quavex.taken > 48000 || quavex.state !== 'running'", 30)
            self.assertEqual(browser.evaluate("quavex.state"), "running")
            self.assertTrue(browser.evaluate("quavex.audio"))


if __name__ == "__main__":
    if SITE is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1], verbosity=2)
