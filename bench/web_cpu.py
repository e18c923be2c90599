#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The web page's CPU share in Debian's chromium, headless: starts the
demonstration, lets it settle, then measures the CPU time of chromium's
processes over a stretch of wall time.   bench/web_cpu.py SITE_DIR [SECONDS]"""

import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "scripts"))

from cdp import Browser  # noqa: E402
from serve_web import make_server  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def descendants(root):
    children = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                with open("/proc/%s/stat" % name) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(name))
            except OSError:
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo += children.get(pid, [])
    return found


def kind(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            # chromium rewrites its command line as one string with spaces.
            args = f.read().replace(b"\0", b" ").split()
    except OSError:
        return "gone"
    for arg in args:
        if arg.startswith(b"--utility-sub-type="):
            return arg.split(b"=", 1)[1].decode().split(".")[0]
    for arg in args:
        if arg.startswith(b"--type="):
            return arg.split(b"=", 1)[1].decode()
    return "browser"


def cpu_seconds(pids):
    times = {}
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            times[pid] = (int(fields[11]) + int(fields[12])) / TICKS
        except OSError:
            pass
    return times


def script_share(browser, seconds):
    """The share of one core the page's own script and WebAssembly take on
    its thread, from the DevTools sampling profiler (what is neither idle
    nor the browser's own work between tasks)."""
    browser.send("Profiler.enable")
    browser.send("Profiler.setSamplingInterval", interval=500)
    browser.send("Profiler.start")
    time.sleep(seconds)
    profile = browser.send("Profiler.stop")["profile"]
    names = {n["id"]: n["callFrame"]["functionName"] for n in profile["nodes"]}
    samples = profile["samples"]
    own = sum(1 for s in samples if names[s] not in ("(idle)", "(program)", "(garbage collector)"))
    return 100.0 * own / max(1, len(samples))


def measure(url, seconds, profile):
    """Shares of one core by process kind over `seconds` after the start,
    the page's own script share, and what the page says of the run."""
    with Browser() as browser:
        browser.navigate(url)
        browser.wait_for("window.quavex && quavex.state === 'ready'", 30)
        browser.click(512, 384)
        browser.wait_for("quavex.state !== 'ready' && quavex.state !== 'starting'", 30)
        time.sleep(5)  # past the start: the title, the screen sliding in
        pids = descendants(browser.process.pid)
        before, wall0 = cpu_seconds(pids), time.monotonic()
        time.sleep(seconds)
        after, wall1 = cpu_seconds(pids), time.monotonic()
        kinds = {pid: kind(pid) for pid in after}
        script = script_share(browser, seconds / 2) if profile else None
        state, starved = browser.evaluate("quavex.state"), browser.evaluate("quavex.starved")
    wall = wall1 - wall0
    shares = {}
    for pid, t in after.items():
        shares[kinds[pid]] = shares.get(kinds[pid], 0) + (t - before.get(pid, 0)) / wall * 100
    return shares, script, state, starved


def describe(shares):
    detail = ", ".join("%s %.1f %%" % (k, v) for k, v in sorted(shares.items(), key=lambda i: -i[1])
                       if v >= 0.05)
    return "%.1f %% of one core in all of chromium (%s)" % (sum(shares.values()), detail)


def main():
    site = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30
    server = make_server(site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    shares, script, state, starved = measure(url, seconds, True)
    print("web page, %.0f s after the start: %s; the page's script and WebAssembly %.1f %%; "
          "program %s, %d render quanta starved" % (seconds, describe(shares), script, state,
                                                   starved))
    # The same page with its clock stopped at once: nothing drawn, the
    # sound device asleep.
    shares, _, state, _ = measure(url + "?stop=1", seconds, False)
    print("web page once the program has stopped (%s): %s" % (state, describe(shares)))
    server.shutdown()


if __name__ == "__main__":
    main()
