#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The editor in the web page, in Debian's chromium, headless: a session's
Save goes into the page's storage and Load finds it after a reload, the
download link gives the file, a share link opens the same Score in a fresh
browser and a damaged one an empty Score with words, a dropped or opened
file is stored under a name the editor can type, the leave-page question
comes only with the Score unsaved, and the keys and taps are the editor's
where they should be. Around it, the page's smaller promises: a long press
or a pinch is no tap, a failing audio worklet ends in words, and the full
screen button is not offered where the page cannot run.

    editor_test.py SITE_DIR QUAVEX_RECORD DATA_DIR WORK_DIR
"""

import base64
import json
import os
import sys
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import browser_test  # noqa: E402  (the page's rig: the server, the overlay's texts)
from browser_test import (EDITOR_READS_KEYS_MS, NOTICE_TEXT, OVERLAY_OPEN,  # noqa: E402
                          OVERLAY_TEXT, SITE, WORK, inject)
from cdp import Browser  # noqa: E402

BLOCKS, CELLS = 42, 144
RECORD = 1 + CELLS
SCORE_BYTES = BLOCKS * RECORD
KEY_PACE_S = 0.2
FILES_STATUS = "document.getElementById('files-status').innerText"

# Keys by name: (KeyboardEvent.code, key, Windows key code).
KEYS = {
    "Space": ("Space", " ", 32), "Enter": ("Enter", "Enter", 13), "Esc": ("Escape", "Escape", 27),
    "Tab": ("Tab", "Tab", 9), "Up": ("ArrowUp", "ArrowUp", 38), "Down": ("ArrowDown", "ArrowDown", 40),
    "Left": ("ArrowLeft", "ArrowLeft", 37), "Right": ("ArrowRight", "ArrowRight", 39),
    "Home": ("Home", "Home", 36), "End": ("End", "End", 35), "PageUp": ("PageUp", "PageUp", 33),
    "PageDown": ("PageDown", "PageDown", 34), "Backspace": ("Backspace", "Backspace", 8),
    "Alt": ("AltLeft", "Alt", 18), "Shift": ("ShiftLeft", "Shift", 16),
    "Ctrl": ("ControlLeft", "Control", 17),
    **{"F%d" % n: ("F%d" % n, "F%d" % n, 111 + n) for n in range(1, 13)},
    **{c: ("Key" + c.upper(), c, ord(c.upper())) for c in "abcdefghijklmnopqrstuvwxyz"},
    **{d: ("Digit" + d, d, ord(d)) for d in "0123456789"},
    "_": ("Minus", "_", 189),  # with Shift
}
MODIFIER_BITS = {"Alt": 1, "Ctrl": 2, "Shift": 8}


def empty_score():
    return [0xFF if i % RECORD == 0 else 0 for i in range(SCORE_BYTES)]


def score_with(blocks):
    """A Score file with these Blocks' cells ({number: {cell: value}})."""
    score = empty_score()
    for block, cells in blocks.items():
        for cell, value in cells.items():
            score[(block - 1) * RECORD + 1 + cell] = value
    return score


def to_base64url(data):
    return base64.urlsafe_b64encode(bytes(data)).decode().rstrip("=")


def deflate_raw(data):
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    return packer.compress(bytes(data)) + packer.flush()


def records_of(score):
    """The records a share link holds: Block number and cells of each Block in use."""
    out = bytearray()
    for b in range(BLOCKS):
        cells = score[b * RECORD + 1:(b + 1) * RECORD]
        if any(cells):
            out += bytes([b + 1]) + bytes(cells)
    return bytes(out)


def score_of_link(url):
    """The Score file a share link holds, read by the format the README gives."""
    fragment = url.split("#", 1)[1]
    assert fragment.startswith("score="), url
    form, text = fragment[6], fragment[7:]
    data = base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))
    if form == "z":
        data = zlib.decompress(data, -15)
    else:
        assert form == "r", url
    score = empty_score()
    for at in range(0, len(data), RECORD):
        block = data[at]
        score[(block - 1) * RECORD + 1:block * RECORD] = data[at + 1:at + RECORD]
    return score


class Keyboard:
    """Keys as a user types them, one at a time at a steady pace."""

    def __init__(self, browser):
        self.browser = browser
        self.held = []

    def event(self, kind, name, auto_repeat=False):
        code, key, key_code = KEYS[name]
        modifiers = sum(MODIFIER_BITS[m] for m in self.held if m != name)
        self.browser.send("Input.dispatchKeyEvent", type=kind, code=code, key=key,
                          windowsVirtualKeyCode=key_code, modifiers=modifiers,
                          autoRepeat=auto_repeat)

    def press(self, *names, times=1):
        for _ in range(times):
            for name in names:
                self.event("rawKeyDown", name)
                self.event("keyUp", name)
                time.sleep(KEY_PACE_S)
        return self

    def hold(self, name, repeats, pace_s=0.06):
        """A key held down while the keyboard repeats it `repeats` times."""
        self.event("rawKeyDown", name)
        for _ in range(repeats):
            time.sleep(pace_s)
            self.event("rawKeyDown", name, auto_repeat=True)
        self.event("keyUp", name)
        time.sleep(KEY_PACE_S)
        return self

    def with_held(self, modifier, *names):
        self.event("rawKeyDown", modifier)
        self.held.append(modifier)
        self.press(*names)
        self.held.remove(modifier)
        self.event("keyUp", modifier)
        return self

    def type(self, text):
        """Small letters, digits and "_" (Shift with "-"), as the file name entry takes them."""
        for ch in text:
            if ch == "_":
                self.with_held("Shift", "_")
            else:
                self.press(ch)
        return self


def wait_event(browser, method, timeout_s):
    """The next protocol event of that kind, read while the page may be
    held by a dialog (no command is answered then); None after the timeout."""
    for event in browser.events:
        if event["method"] == method:
            browser.events.remove(event)
            return event
    deadline = time.monotonic() + timeout_s
    try:
        while time.monotonic() < deadline:
            browser.ws.settimeout(max(0.05, deadline - time.monotonic()))
            message = json.loads(browser.ws.recv())
            if message.get("method") == method:
                return message
            if "method" in message:
                browser.events.append(message)
    except Exception as error:  # the websocket's timeout
        if "timed out" not in str(error).lower():
            raise
    finally:
        browser.ws.settimeout(60)
    return None


def reload_without_waiting(browser):
    browser.events.clear()
    browser.next_id += 1
    browser.ws.send(json.dumps({"id": browser.next_id, "method": "Page.reload", "params": {}}))


class EditorPageTest(unittest.TestCase):
    # The page's server and its opening, as the page's own test has them.
    setUpClass = classmethod(browser_test.PageTest.setUpClass.__func__)
    tearDownClass = classmethod(browser_test.PageTest.tearDownClass.__func__)
    open_page = browser_test.PageTest.open_page
    start_on_touch_screen = browser_test.PageTest.start_on_touch_screen
    click_overlay = browser_test.PageTest.click_overlay

    def start_editor(self, browser, query="?edit", url=None,
                     prompt="Click or press any key to start the editor"):
        """Opens the page, starts the editor with a click and waits for its first key read."""
        self.open_page(browser, query, url=url, prompt=prompt)
        browser.click(512, 384)
        browser.wait_for("quavex.state === 'running' && quavex.mode === 'editor'", 30)
        browser.wait_for("quavex.clockMs > %d || quavex.state !== 'running'" %
                         EDITOR_READS_KEYS_MS, 60)
        self.assertEqual(browser.evaluate("quavex.state"), "running")
        return Keyboard(browser)

    def enter_accord(self, keys):
        """Voices 1 to 3 in the current column: Voice 1's note, the next, one up."""
        keys.press("Space", "Space", "Up", "Space")

    def score(self, browser):
        return browser.evaluate("quavex.scoreFile()")

    def wait_for_score(self, browser, expected, timeout_s=15):
        deadline = time.monotonic() + timeout_s
        while self.score(browser) != expected and time.monotonic() < deadline:
            time.sleep(0.2)
        got = self.score(browser)
        if got != expected:
            def cells(score):
                return {(i // RECORD + 1, i % RECORD - 1): v for i, v in enumerate(score)
                        if i % RECORD and v}
            self.fail("the Score's cells (Block, cell): %s, not %s" % (cells(got), cells(expected)))

    def download(self, browser, name, selector="#files-list a"):
        """The bytes of the file `name` that a click on the link or button
        (by default the file list's link of that name) downloads."""
        folder = os.path.join(WORK, "downloads")
        os.makedirs(folder, exist_ok=True)
        browser.send("Browser.setDownloadBehavior", behavior="allowAndName",
                     downloadPath=folder, eventsEnabled=True)
        box = browser.evaluate("""(() => {
          const all = [...document.querySelectorAll(%s)];
          const link = all.find((a) => a.textContent === %s) || all[0];
          const r = link.getBoundingClientRect();
          return [r.x + r.width / 2, r.y + r.height / 2];
        })()""" % (json.dumps(selector), json.dumps(name)))
        browser.click(*box)
        begun = wait_event(browser, "Browser.downloadWillBegin", 10)
        self.assertIsNotNone(begun, "no download")
        self.assertEqual(begun["params"]["suggestedFilename"], name)
        while True:
            progress = wait_event(browser, "Browser.downloadProgress", 10)
            self.assertIsNotNone(progress, "the download did not end")
            if progress["params"]["state"] != "inProgress":
                break
        self.assertEqual(progress["params"]["state"], "completed")
        with open(progress["params"]["filePath"], "rb") as f:
            return list(f.read())

    def test_a_saved_block_loads_again_after_a_reload_and_the_tab_asks_only_while_unsaved(self):
        with Browser() as browser:
            # The storage refuses while the test says so, as a full one does.
            inject(browser, """(() => {
              const put = IDBObjectStore.prototype.put;
              IDBObjectStore.prototype.put = function (...args) {
                if (window.qxStorageFull) {
                  window.qxRefused = (window.qxRefused || 0) + 1;
                  throw new DOMException('full by the test', 'QuotaExceededError');
                }
                return put.apply(this, args);
              };
            })();""")
            keys = self.start_editor(browser)
            self.assertEqual(browser.evaluate("quavex.files"), ["gaudeamu.snd"],
                             "a new storage offers the sample Block")
            self.assertFalse(browser.evaluate("quavex.scoreUnsaved"))
            self.enter_accord(keys)
            browser.wait_for("quavex.scoreUnsaved", 10)
            accord = self.score(browser)
            self.assertEqual(accord, score_with({1: {0: 27, 24: 27, 48: 28, 120: 8}}))

            # Unsaved, a reload asks first; staying keeps the editor as it was.
            reload_without_waiting(browser)
            dialog = wait_event(browser, "Page.javascriptDialogOpening", 10)
            self.assertIsNotNone(dialog, "no leave-page question with the Score unsaved")
            self.assertEqual(dialog["params"]["type"], "beforeunload")
            browser.send("Page.handleJavaScriptDialog", accept=False)
            self.assertEqual(browser.evaluate("quavex.state"), "running")
            self.assertEqual(self.score(browser), accord)

            # A save the storage refuses is no save.
            browser.evaluate("window.qxStorageFull = true")
            keys.press("F10").type("sb").type("full").press("Enter")
            browser.wait_for("window.qxRefused === 1", 15)
            self.assertNotIn("full.snd", browser.evaluate("quavex.files"))
            self.assertTrue(browser.evaluate("quavex.scoreUnsaved"))
            browser.evaluate("window.qxStorageFull = false")
            keys.press("Esc")  # the message stays until a key

            keys.press("F10").type("sb").type("tune").press("Enter")
            browser.wait_for("quavex.files.includes('tune.snd')", 15)
            browser.wait_for("!quavex.scoreUnsaved", 10)
            self.assertEqual(self.download(browser, "tune.snd"), accord[:RECORD])

            # One more note, and the whole Score saved as a Score file (Esc
            # leaves the menu, where the save came back to).
            keys.press("Esc", "Right", "Space")
            browser.wait_for("quavex.scoreUnsaved", 10)
            song = self.score(browser)
            self.assertNotEqual(song, accord)
            keys.press("F10").type("sd").type("song").press("Enter")
            browser.wait_for("quavex.files.includes('song.qvs')", 15)
            browser.wait_for("!quavex.scoreUnsaved", 10)
            self.assertEqual(self.download(browser, "song.qvs"), song)

            # Saved, the reload asks nothing; the new page's editor loads the Block.
            reload_without_waiting(browser)
            self.assertIsNone(wait_event(browser, "Page.javascriptDialogOpening", 2))
            keys = self.start_editor(browser)
            self.assertEqual(browser.evaluate("quavex.files"),
                             ["gaudeamu.snd", "song.qvs", "tune.snd"])
            self.assertEqual(self.score(browser), empty_score())
            keys.press("F10").type("lb").type("tune").press("Enter")
            self.wait_for_score(browser, accord)
            # And the Score file (the Block loaded counts as unsaved: lose it? yes).
            keys.press("F10").type("ld").type("song").press("Enter").type("y")
            self.wait_for_score(browser, song)

            # Exit (saved: no question) comes back to the overlay, the
            # demonstration and the editor offered again.
            keys.press("F10").type("q")
            browser.wait_for("quavex.state === 'ended'", 15)
            self.assertEqual(browser.evaluate("quavex.exitCode"), 0)
            text = browser.evaluate(OVERLAY_TEXT)
            self.assertIn("The editor has ended.", text)
            self.assertIn("Click or press any key to start the demonstration", text)
            self.assertIn("Try the editor", text)
            self.assertEqual(self.score(browser), song, "the last Score stays readable")
            self.assertFalse(browser.evaluate("quavex.scoreUnsaved"))
            self.click_overlay(browser)
            browser.wait_for("quavex.state === 'running' && quavex.mode === 'demonstration'", 30)

    def test_a_share_link_opens_the_same_score_in_a_fresh_browser(self):
        with Browser() as browser:
            # Keys that the page keeps from the browser, seen after the page's own handler.
            inject(browser, """(() => {
              window.qxPrevented = {};
              window.addEventListener('keydown', (event) => {
                qxPrevented[(event.ctrlKey ? 'Ctrl+' : '') + event.code] = event.defaultPrevented;
              });
            })();""")
            browser.send("Browser.grantPermissions",
                         permissions=["clipboardReadWrite", "clipboardSanitizedWrite"])
            keys = self.start_editor(browser)
            self.enter_accord(keys)
            # The keyboard's repeat moves the cursor on: Block 3, column 3.
            keys.hold("Right", 49)
            keys.press("Down", "Down", "Space")  # Voice 4
            keys.with_held("Ctrl", "Space")  # the sharp above, in Voice 5
            keys.with_held("Ctrl", "b")      # a note value shorter
            keys.press("F1", "F5")           # Voice 1 off, Voice 5 on
            keys.press("Alt")                # plays the Accord (Firefox's menu bar on its own)
            expected = score_with({1: {0: 27, 24: 27, 48: 28, 120: 8},
                                   3: {74: 25, 98: 26, 122: 8}})
            self.wait_for_score(browser, expected)
            for code in ["Space", "ArrowRight", "ArrowDown", "F1", "F5", "Ctrl+KeyB", "AltLeft"]:
                self.assertTrue(browser.evaluate("qxPrevented[%s]" % json.dumps(code)), code)
            # Ctrl with a key the editor does not take stays the browser's.
            keys.with_held("Ctrl", "F12")
            self.assertFalse(browser.evaluate("qxPrevented['Ctrl+F12']"))

            # Tab moves to the page's buttons and gives the editor no key; Esc comes back.
            keys.press("Tab")
            self.assertTrue(browser.evaluate(
                "document.activeElement.matches('#files a, #files button, #bar button')"))
            keys.press("Esc")
            self.assertEqual(browser.evaluate("document.activeElement === document.body"), True)
            self.assertEqual(self.score(browser), expected)

            browser.evaluate("document.getElementById('share').click()")
            browser.wait_for("quavex.shareLink", 10)
            link = browser.evaluate("quavex.shareLink")
            self.assertIn("is copied", browser.evaluate(FILES_STATUS))
            self.assertEqual(browser.evaluate("navigator.clipboard.readText()"), link)
            self.assertTrue(link.startswith(self.url.replace("index.html", "index.html#score=z")),
                            link)
            self.assertEqual(score_of_link(link), expected, "the link's format")
            self.assertLess(len(link), len(self.url) + 200, "compact")

        with Browser() as fresh:
            self.open_page(fresh, url=link, prompt="Click or press any key to start the editor")
            self.assertIn("A Score shared by a link (2 Blocks)", fresh.evaluate(OVERLAY_TEXT))
            fresh.click(512, 384)
            fresh.wait_for("quavex.state === 'running'", 30)
            self.wait_for_score(fresh, expected, 30)
            self.assertFalse(fresh.evaluate("quavex.scoreUnsaved"), "the link's Score counts as saved")

    def test_a_share_link_refused_the_clipboard_is_shown_to_copy_by_hand(self):
        with Browser() as browser:
            inject(browser, """navigator.clipboard.writeText = () =>
                Promise.reject(new DOMException('refused by the test', 'NotAllowedError'));""")
            keys = self.start_editor(browser)
            keys.press("F10").type("sb")  # the file name entry
            keys.press("Esc", "Esc")
            browser.evaluate("document.getElementById('share').click()")
            browser.wait_for("document.getElementById('files-status').innerText", 10)
            self.assertIn("nothing to share", browser.evaluate(FILES_STATUS), "an empty Score")
            self.enter_accord(keys)
            browser.evaluate("document.getElementById('share').click()")
            browser.wait_for("quavex.shareLink", 10)
            link = browser.evaluate("quavex.shareLink")
            self.assertIn("did not let the page copy it", browser.evaluate(FILES_STATUS))
            # The link in a box, selected for a copy by hand.
            self.assertEqual(browser.evaluate("""(() => {
              const box = document.activeElement;
              return box.id === 'share-link' && box.selectionStart === 0 &&
                     box.selectionEnd === box.value.length && box.value;
            })()"""), link)
            self.assertEqual(score_of_link(link), score_with({1: {0: 27, 24: 27, 48: 28, 120: 8}}))

    def test_a_damaged_or_oversized_link_gives_its_words_and_an_empty_score(self):
        one_block = bytes([1, 30] + [0] * 119 + [4] + [0] * 23)
        cases = [
            ("not base64", "z!!!", "damaged"),
            ("an unknown form", "q" + to_base64url(one_block), "damaged"),
            ("no deflate stream", "z" + to_base64url(b"\xff\xfe not deflate"), "damaged"),
            ("cut short", "r" + to_base64url(one_block[:100]), "damaged"),
            ("a Block number out of range", "r" + to_base64url(bytes([43]) + one_block[1:]),
             "damaged"),
            ("Blocks out of order", "r" + to_base64url(
                bytes([2]) + one_block[1:] + bytes([1]) + one_block[1:]), "damaged"),
            ("a note out of range", "r" + to_base64url(bytes([1, 57]) + one_block[2:]),
             "out of range"),
            ("oversized", "r" + "A" * 20000, "too long"),
            ("more than a Score when unpacked", "z" + to_base64url(deflate_raw(bytes(50000))),
             "more than a Score"),
        ]
        with Browser() as browser:
            for label, fragment, why in cases:
                with self.subTest(label):
                    browser.navigate("about:blank")
                    self.open_page(browser, url=self.url + "#score=" + fragment,
                                   prompt="Click or press any key to start the editor")
                    text = browser.evaluate(OVERLAY_TEXT)
                    self.assertIn("cannot be read: ", text)
                    self.assertIn(why, text)
                    self.assertIn("empty Score", text)
                    browser.click(512, 384)
                    browser.wait_for("quavex.state === 'running' && quavex.clockMs > 1000", 30)
                    self.assertEqual(browser.evaluate("quavex.mode"), "editor")
                    self.assertEqual(self.score(browser), empty_score())
                    self.assertIn("could not be read", browser.evaluate(NOTICE_TEXT))
            # A good link in the raw form (a browser without CompressionStream makes them).
            browser.navigate("about:blank")
            self.open_page(browser, url=self.url + "#score=r" + to_base64url(one_block),
                           prompt="Click or press any key to start the editor")
            self.assertIn("(1 Block)", browser.evaluate(OVERLAY_TEXT))

    def test_a_dropped_or_opened_file_is_stored_under_a_name_the_editor_loads(self):
        folder = os.path.join(WORK, "given")
        os.makedirs(folder, exist_ok=True)
        block = bytes([0xFF, 30] + [0] * 119 + [4] + [0] * 23)
        other_block = bytes([0xFF, 31] + [0] * 119 + [4] + [0] * 23)
        score = bytes(score_with({2: {0: 40, 120: 2}}))
        given = {
            "My Song.snd": block,
            "Gaudeamus Igitur!.qvs": score,
            "notes.txt": b"not music",
            "wrong.snd": bytes([0xFE]) + block[1:],
        }
        for name, data in given.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        with open(os.path.join(folder, "My song.snd"), "wb") as f:
            f.write(other_block)
        path = lambda name: os.path.join(folder, name)  # noqa: E731

        def drop(browser, *names):
            data = {"items": [], "files": [path(n) for n in names], "dragOperationsMask": 1}
            for kind in ("dragEnter", "dragOver", "drop"):
                browser.send("Input.dispatchDragEvent", type=kind, x=300, y=300, data=data)

        with Browser() as browser:
            self.open_page(browser)
            drop(browser, "My Song.snd", "notes.txt", "wrong.snd")
            browser.wait_for(FILES_STATUS + ".includes('wrong.snd')", 10)
            status = browser.evaluate(FILES_STATUS)
            self.assertIn('"My Song.snd" is stored as my_song.snd', status)
            self.assertIn("F10, l, b and the name my_song", status)
            self.assertIn('"notes.txt" is not stored: it is neither a block file', status)
            self.assertIn('"wrong.snd" is not stored: it has the size of a block file but not',
                          status)
            self.assertFalse(browser.evaluate("document.getElementById('files').hidden"),
                             "the list shows with its news")
            # Picked with "Open file": a Score file gets its own extension.
            root = browser.send("DOM.getDocument")["root"]["nodeId"]
            node = browser.send("DOM.querySelector", nodeId=root, selector="#file-input")["nodeId"]
            browser.send("DOM.setFileInputFiles", nodeId=node,
                         files=[path("Gaudeamus Igitur!.qvs"), path("My Song.snd"),
                                path("My song.snd")])
            browser.wait_for(FILES_STATUS + ".includes('My song.snd')", 10)
            status = browser.evaluate(FILES_STATUS)
            self.assertIn('"Gaudeamus Igitur!.qvs" is stored as gaudeamu.qvs, a Score file', status)
            self.assertIn('"My Song.snd" is stored already as my_song.snd', status)
            self.assertIn('"My song.snd" is stored as my_song2.snd', status, "another file")
            self.assertEqual(browser.evaluate("quavex.files"),
                             ["gaudeamu.qvs", "gaudeamu.snd", "my_song.snd", "my_song2.snd"])

            # Deleted, and back by its undo.
            browser.evaluate("""document.querySelector(
                '#files-list button[aria-label="Delete my_song2.snd"]').click()""")
            browser.wait_for("!quavex.files.includes('my_song2.snd')", 10)
            browser.evaluate("document.querySelector('#files-status button').click()")
            browser.wait_for("quavex.files.includes('my_song2.snd')", 10)

            # The editor loads them by those names.
            browser.evaluate("document.querySelector('#overlay button').click()")
            browser.wait_for("quavex.state === 'running' && quavex.mode === 'editor'", 30)
            browser.wait_for("quavex.clockMs > %d" % EDITOR_READS_KEYS_MS, 60)
            keys = Keyboard(browser)
            keys.press("F10").type("lb").type("my_song").press("Enter")
            self.wait_for_score(browser, list(block) + empty_score()[RECORD:])
            keys.press("F10").type("ld").type("gaudeamu").press("Enter")
            keys.type("y")  # the Block loaded counts as unsaved: lose it? yes
            self.wait_for_score(browser, list(score))

        # Where the browser gives the page no storage, the files stay for the
        # page's life, and it says so.
        with Browser() as browser:
            inject(browser, "indexedDB.open = () => { throw new DOMException("
                            "'refused by the test', 'SecurityError'); };")
            self.open_page(browser)
            self.assertIn("stay only while this page is open", browser.evaluate(NOTICE_TEXT))
            drop(browser, "My Song.snd")
            browser.wait_for("quavex.files.includes('my_song.snd')", 10)

    def test_a_storage_that_answers_late_takes_the_files_kept_meanwhile(self):
        # The browser holds the storage back (as it does for a page of the
        # site it keeps frozen while that page was creating the storage)
        # until the test lets it go.
        hold = """(() => {
          const open = IDBFactory.prototype.open;
          IDBFactory.prototype.open = function (...args) {
            const real = open.apply(this, args);
            const held = {};
            for (const name of ['result', 'error'])
              Object.defineProperty(held, name, {get: () => real[name]});
            for (const kind of ['upgradeneeded', 'error', 'blocked'])
              real['on' + kind] = (event) => held['on' + kind] && held['on' + kind](event);
            real.onsuccess = (event) => {
              const give = () => (window.qxStorageFree ? held.onsuccess(event)
                                                       : setTimeout(give, 50));
              give();
            };
            return held;
          };
        })();"""
        folder = os.path.join(WORK, "late")
        os.makedirs(folder, exist_ok=True)
        song = os.path.join(folder, "Late Song.snd")
        with open(song, "wb") as f:
            f.write(bytes([0xFF, 30] + [0] * 119 + [4] + [0] * 23))
        stored_keys = """new Promise((resolve) => {
          const request = indexedDB.open('quavex');
          request.onsuccess = () => {
            const keys = request.result.transaction('files').objectStore('files').getAllKeys();
            keys.onsuccess = () => { request.result.close(); resolve(keys.result); };
          };
        })"""
        with Browser() as browser:
            inject(browser, hold)
            self.open_page(browser)
            self.assertIn("has not answered yet", browser.evaluate(NOTICE_TEXT))
            # Meanwhile a file given is kept, and one deleted is gone.
            root = browser.send("DOM.getDocument")["root"]["nodeId"]
            node = browser.send("DOM.querySelector", nodeId=root, selector="#file-input")["nodeId"]
            browser.send("DOM.setFileInputFiles", nodeId=node, files=[song])
            browser.wait_for("quavex.files.includes('late_son.snd')", 10)
            browser.evaluate("""document.querySelector(
                '#files-list button[aria-label="Delete gaudeamu.snd"]').click()""")
            browser.wait_for("!quavex.files.includes('gaudeamu.snd')", 10)

            browser.evaluate("window.qxStorageFree = true")
            browser.wait_for("!%s.includes('answered')" % NOTICE_TEXT, 15)
            self.assertNotIn("stay only while", browser.evaluate(NOTICE_TEXT))
            self.assertEqual(browser.evaluate("quavex.files"), ["late_son.snd"])
            self.assertEqual(browser.evaluate(stored_keys), ["late_son.snd"])

    def test_after_a_fault_the_unsaved_score_is_offered_as_a_file(self):
        with Browser() as browser:
            inject(browser, """(() => {
              const watch = setInterval(() => {
                if (!window.qxFault) return;
                clearInterval(watch);
                Promise.reject(new Error('injected fault'));
              }, 20);
            })();""")
            keys = self.start_editor(browser)
            self.enter_accord(keys)
            browser.wait_for("quavex.scoreUnsaved", 10)
            accord = self.score(browser)
            browser.evaluate("window.qxFault = true")
            browser.wait_for("quavex.state === 'failed'", 10)
            text = browser.evaluate(OVERLAY_TEXT)
            self.assertIn("The editor stopped: injected fault", text)
            self.assertIn("The Score is not saved", text)
            self.assertTrue(browser.evaluate("quavex.scoreUnsaved"), "the tab asks before it goes")
            self.assertEqual(self.download(browser, "rescue1.qvs", "#overlay button"), accord)

    def test_a_tap_in_the_editor_only_closes_a_help_page(self):
        with Browser() as browser:
            browser.emulate_touch_screen()
            keys = self.start_editor(browser, prompt="Tap to start the editor")
            # In the file name entry, where Esc would give up the save, a tap is no key.
            keys.press("F10").type("sb")
            browser.tap(512, 384)
            time.sleep(0.8)
            keys.type("tap").press("Enter")
            browser.wait_for("quavex.files.includes('tap.snd')", 15)
            keys.press("F9")
            browser.wait_for("quavex.helpShown", 10)
            browser.tap(512, 384)
            browser.wait_for("!quavex.helpShown", 10)
            self.assertEqual(browser.evaluate("quavex.state"), "running")

    def test_a_long_press_or_a_pinch_is_no_tap(self):
        with Browser() as browser:
            self.start_on_touch_screen(browser)
            browser.send("Input.dispatchTouchEvent", type="touchStart",
                         touchPoints=[{"x": 512, "y": 384}])
            time.sleep(0.8)
            browser.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            browser.send("Input.dispatchTouchEvent", type="touchStart",
                         touchPoints=[{"x": 500, "y": 384, "id": 0}, {"x": 530, "y": 384, "id": 1}])
            browser.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            browser.wait_for("quavex.state !== 'running' || quavex.virtualMs > %d" %
                             browser_test.PAST_FIRST_KEY_READ_MS, 60)
            self.assertEqual(browser.evaluate("quavex.state"), "running")

    def test_a_failing_audio_worklet_leaves_the_program_running_silently_and_says_so(self):
        with Browser() as browser:
            # The page's worklet, with a fault once it has played a second.
            inject(browser, """(() => {
              const add = AudioWorklet.prototype.addModule;
              AudioWorklet.prototype.addModule = function (url) {
                return fetch(url).then((r) => r.text()).then((text) => {
                  const faulty = text.replace('process(inputs, outputs) {',
                      'process(inputs, outputs) { if (this.taken > 48000) throw new Error("x");');
                  return add.call(this, URL.createObjectURL(
                      new Blob([faulty], {type: 'text/javascript'})));
                });
              };
            })();""")
            self.open_page(browser)
            browser.click(512, 384)
            browser.wait_for(NOTICE_TEXT + ".includes('worklet')", 30)
            self.assertIn("runs silently", browser.evaluate(NOTICE_TEXT))
            at = browser.evaluate("quavex.virtualMs")
            browser.wait_for("quavex.virtualMs > %f + 2000 || quavex.state !== 'running'" % at, 30)
            self.assertEqual(browser.evaluate("quavex.state"), "running")

    def test_f5_on_the_overlay_reloads_instead_of_starting(self):
        with Browser() as browser:
            self.open_page(browser)
            browser.evaluate("""window.addEventListener('keydown', (event) => {
              window.qxF5Prevented = event.defaultPrevented;
            })""")
            Keyboard(browser).press("F5")
            # Left to the browser (which may have reloaded the page by now), not started.
            self.assertNotEqual(browser.evaluate("window.qxF5Prevented"), True)
            self.assertNotIn(browser.evaluate("window.quavex && quavex.state"),
                             ("starting", "running"))

    def test_no_full_screen_button_where_the_page_cannot_run(self):
        file_url = "file://" + os.path.join(SITE, "index.html")
        for label, setup, url in [
                ("from a file", lambda b: None, file_url),
                ("no WebAssembly", lambda b: inject(b, "delete window.WebAssembly;"), self.url)]:
            with self.subTest(label), Browser() as browser:
                setup(browser)
                browser.navigate(url)
                browser.wait_for("document.body.dataset.state === 'failed'", 10)
                self.assertTrue(browser.evaluate(OVERLAY_OPEN))
                self.assertTrue(browser.evaluate(
                    "document.getElementById('full-screen').hidden"))


if __name__ == "__main__":
    if SITE is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)
