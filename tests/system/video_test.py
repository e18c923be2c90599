#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# quavex-record --video, checked from outside with FFmpeg's own tools: the
# streams and their colour flags, every picture at its display frame, the
# length of the recording, pictures that match the recorder's screenshots
# after the same scaling, and sound that lines up with the WAV of the run.
# FFmpeg's libraries are loaded for a video and for nothing else. And the
# progress line of a long recording: on a terminal only.
#   tests/system/video_test.py BUILD_DIR
import json
import os
import pty
import subprocess
import sys
import tempfile

import numpy as np

BUILD = os.path.abspath(sys.argv[1])
RECORD = os.path.join(BUILD, "quavex-record")
DATA = os.path.join(BUILD, "share")
RATE = 48000
FPS = 70
# Runs to record, each with moments to compare on display frame boundaries
# (multiples of 100 ms): from the start, the title being wiped and the
# working screen sliding up, where every display frame differs from the one
# before, and the still working screen; with the title skipped (Alt held),
# the cursor moving and notes being entered, where each picture changes a
# few blocks of the last, so that a block left out of an update would show.
FROM_START = ([], 5200, (2000, 3000, 5000))
EDITING = (["--hold", "56"], 10000, (3500, 6000, 9900))
# A run that ends at the very display frame at which a picture is presented:
# that picture is shown for no time, and the video ends with the recording.
ENDING_AT_A_PICTURE = ([], 3000, (2000,))

# Kr and Kb of the colour matrices a stream may be flagged with.
MATRICES = {"bt709": (0.2126, 0.0722), "smpte170m": (0.299, 0.114)}

# container, --video-size, frame size, codecs, colour matrix flag, run
CASES = [
    ("mp4", None, (1280, 960), "h264", "aac", "bt709", FROM_START),
    ("webm", "640x480", (640, 480), "vp9", "opus", "smpte170m", EDITING),
    ("mp4", "1920x1080", (1920, 1080), "h264", "aac", "bt709", EDITING),  # 4:3 between bars
    ("mp4", None, (1280, 960), "h264", "aac", "bt709", EDITING),
    ("mp4", "640x480", (640, 480), "h264", "aac", "smpte170m", ENDING_AT_A_PICTURE),
]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs).stdout


def probe(path):
    return json.loads(run("ffprobe", "-v", "error", "-print_format", "json", "-show_streams",
                          "-show_format", path))


def frame_times(path):
    """The video's pictures as display frames, from their timestamps."""
    out = json.loads(run("ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                         "frame=pts_time", "-of", "json", path))
    return [float(f["pts_time"]) * FPS for f in out["frames"]]


def presented_frames(frames_dir):
    """The display frame of each picture the recorder presented (PNG comments)."""
    names = sorted(os.listdir(frames_dir))
    out = run("identify", "-format", "%c\n", *[os.path.join(frames_dir, n) for n in names])
    return [int(line.split()[2]) for line in out.decode().splitlines()]


def rgb(args, size):
    w, h = size
    raw = run("ffmpeg", "-v", "error", *args, "-f", "rawvideo", "-pix_fmt", "rgb24", "-")
    return np.frombuffer(raw, np.uint8).reshape(-1, h, w, 3).astype(np.float64)


def yuv420(args, size):
    """Decoded pictures as they are stored: Y, Cb and Cr planes."""
    w, h = size
    raw = np.frombuffer(run("ffmpeg", "-v", "error", *args, "-f", "rawvideo", "-pix_fmt",
                            "yuv420p", "-"), np.uint8).astype(np.float64)
    n = w * h * 3 // 2
    for i in range(len(raw) // n):
        frame = raw[i * n:(i + 1) * n]
        yield (frame[:w * h].reshape(h, w), frame[w * h:w * h * 5 // 4].reshape(h // 2, w // 2),
               frame[w * h * 5 // 4:].reshape(h // 2, w // 2))


def to_rgb(y, cb, cr, matrix):
    """Limited-range Y'CbCr as a player shows it, each chroma sample over its
    2 x 2 pixels."""
    kr, kb = MATRICES[matrix]
    up = lambda c: np.repeat(np.repeat(c, 2, axis=0), 2, axis=1)
    y, pb, pr = (y - 16) / 219, (up(cb) - 128) / 224, (up(cr) - 128) / 224
    r, b = y + 2 * (1 - kr) * pr, y + 2 * (1 - kb) * pb
    g = (y - kr * r - kb * b) / (1 - kr - kb)
    return np.clip(np.stack([r, g, b], axis=2) * 255, 0, 255)


def colour_resolution(picture, matrix):
    """An RGB picture with the colour resolution of 4:2:0: Cb and Cr averaged
    over each 2 x 2 block, the brightness of every pixel kept."""
    kr, kb = MATRICES[matrix]
    r, g, b = (picture[:, :, i] / 255 for i in range(3))
    y = kr * r + (1 - kr - kb) * g + kb * b
    block = lambda c: c.reshape(c.shape[0] // 2, 2, c.shape[1] // 2, 2).mean(axis=(1, 3))
    pb, pr = block((b - y) / (2 * (1 - kb))), block((r - y) / (2 * (1 - kr)))
    return to_rgb(16 + 219 * y, 128 + 224 * pb, 128 + 224 * pr, matrix)


def picture_area(size):
    """The largest 4:3 area of even sides, centred on even coordinates."""
    w, h = size
    if w * 3 >= h * 4:
        ah, aw = h, (h * 4 // 3) & ~1
    else:
        aw, ah = w, (w * 3 // 4) & ~1
    return aw, ah, ((w - aw) // 2) & ~1, ((h - ah) // 2) & ~1


def reference(screenshot, size):
    """The screenshot as the video should show it: enlarged by whole factors
    with nearest neighbour, the rest bilinear, black around the 4:3 area."""
    aw, ah, x, y = picture_area(size)
    kx, ky = max(1, aw // 640), max(1, ah // 350)
    chain = (f"format=gbrp,scale={640 * kx}:{350 * ky}:flags=neighbor,"
             f"scale={aw}:{ah}:flags=bilinear+accurate_rnd,pad={size[0]}:{size[1]}:{x}:{y}:black")
    return rgb(["-i", screenshot, "-vf", chain], size)[0]


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def pcm(args):
    raw = run("ffmpeg", "-v", "error", *args, "-f", "f32le", "-ac", "1", "-ar", str(RATE), "-")
    return np.frombuffer(raw, np.float32).astype(np.float64)


def correlation(a, b, lag):
    """Normalised correlation of a[n] with b[n + lag] over a's length."""
    n = len(a)
    x, y = a[max(0, -lag):n - max(0, lag)], b[max(0, lag):n + min(0, lag)]
    return float(np.dot(x, y) / np.sqrt(np.dot(x, x) * np.dot(y, y)))


def test_case(work, ext, size_option, size, video_codec, audio_codec, matrix, recording):
    run_args, until_ms, picture_ms = recording
    name = f"{ext} {size[0]}x{size[1]} {' '.join(run_args) or 'from the start'}"
    key = f"{ext}_{size[0]}_{'_'.join(run_args)}"
    video = os.path.join(work, f"run.{ext}")
    wav = os.path.join(work, "run.wav")
    frames = os.path.join(work, f"frames_{key}")
    state = os.path.join(work, "state.json")
    args = [RECORD, "--dir", DATA, *run_args, "--until-ms", str(until_ms), "--video", video,
            "--wav", wav, "--frames", frames, "--state", state]
    if size_option:
        args += ["--video-size", size_option]
    run(*args)
    virtual_s = json.load(open(state))["virtual_ms"] / 1000

    info = probe(video)
    streams = {s["codec_type"]: s for s in info["streams"]}
    check(len(info["streams"]) == 2 and set(streams) == {"video", "audio"},
          f"{name}: one video and one audio stream, not {[s['codec_type'] for s in info['streams']]}")
    v, a = streams.get("video", {}), streams.get("audio", {})
    check(v.get("codec_name") == video_codec, f"{name}: video codec {v.get('codec_name')}")
    check(a.get("codec_name") == audio_codec, f"{name}: audio codec {a.get('codec_name')}")
    check((v.get("width"), v.get("height")) == size, f"{name}: size {v.get('width')}x{v.get('height')}")
    check(v.get("pix_fmt") == "yuv420p", f"{name}: pixel format {v.get('pix_fmt')}")
    flags = (v.get("color_space"), v.get("color_primaries"), v.get("color_transfer"),
             v.get("color_range"))
    check(flags == (matrix, "bt709", "bt709", "tv"), f"{name}: colour flags {flags}")
    check(int(a.get("sample_rate", 0)) == RATE and a.get("channels") == 1,
          f"{name}: audio {a.get('sample_rate')} Hz, {a.get('channels')} channels")

    # Frame for frame: black from 0, then each presented picture at its own
    # display frame, and the last one shown to the end of the recording (a
    # picture presented as the recording ends is shown for no time).
    shown = frame_times(video)
    presented = presented_frames(frames)
    end_frame = round(virtual_s * FPS)
    expected = ([0] if presented[0] > 0 else []) + [p for p in presented if p < end_frame]
    if recording is ENDING_AT_A_PICTURE:
        check(presented[-1] == end_frame, f"{name}: no picture presented as the recording ends")
    check(len(shown) == len(expected) and
          all(abs(s - e) < 0.05 for s, e in zip(shown, expected)),
          f"{name}: {len(shown)} pictures at display frames {shown[:6]}..., "
          f"presented {len(expected)} at {expected[:6]}...")
    # A still screen costs nothing: no picture for a display frame that
    # showed nothing new, so fewer pictures than display frames.
    check(len(shown) < virtual_s * FPS - 1,
          f"{name}: {len(shown)} pictures in {virtual_s * FPS:.0f} display frames")
    duration = float(info["format"]["duration"])
    check(abs(duration - virtual_s) <= 1 / FPS,
          f"{name}: lasts {duration:.4f} s, the recording {virtual_s:.4f} s")
    for key in ("video", "audio"):
        stream = streams.get(key, {})
        # Matroska keeps a track's length as a tag.
        d = float(stream.get("duration", 0))
        if "DURATION" in stream.get("tags", {}):
            hours, minutes, seconds = stream["tags"]["DURATION"].split(":")
            d = 3600 * int(hours) + 60 * int(minutes) + float(seconds)
        check(abs(d - virtual_s) <= 1 / FPS, f"{name}: {key} lasts {d:.4f} s of {virtual_s:.4f}")

    # Pictures: the screenshot at each moment, scaled like the video.
    select = "+".join(f"eq(n\\,{t * FPS // 1000})" for t in picture_ms)
    # The decoded pictures are turned into colours by the stream's flags, as
    # a player does; the screenshot gets the same colour resolution.
    decoded = list(yuv420(["-i", video, "-vf", f"fps={FPS},select='{select}'", "-fps_mode",
                           "passthrough"], size))
    check(len(decoded) == len(picture_ms), f"{name}: decoded {len(decoded)} pictures")
    shown_matrix = v.get("color_space") if v.get("color_space") in MATRICES else "bt709"
    for t, planes in zip(picture_ms, decoded):
        shot = os.path.join(work, f"shot{'_'.join(run_args)}_{t}.png")
        if not os.path.exists(shot):
            run(RECORD, "--dir", DATA, *run_args, "--until-ms", str(t), "--screenshot", shot)
        p = psnr(to_rgb(*planes, shown_matrix),
                 colour_resolution(reference(shot, size), shown_matrix))
        print(f"{name}: picture at {t} ms: PSNR {p:.1f} dB")
        check(p > 35, f"{name}: picture at {t} ms differs from the screenshot (PSNR {p:.1f} dB)")

    # Sound: the first second against the WAV, best at no offset.
    heard = pcm(["-i", video, "-map", "0:a"])
    made = pcm(["-i", wav])
    check(abs(len(heard) - len(made)) <= RATE // FPS,
          f"{name}: {len(heard)} samples of sound, the WAV {len(made)}")
    first, reference_second = heard[:RATE], made[:RATE]
    lags = range(-240, 241)
    scores = [correlation(reference_second, first, lag) for lag in lags]
    best = lags[int(np.argmax(scores))]
    at_zero = correlation(reference_second, first, 0)
    print(f"{name}: first second correlates {at_zero:.4f} with the WAV, best at lag {best}")
    check(best == 0 and at_zero > 0.9,
          f"{name}: sound offset {best} samples, correlation {at_zero:.4f} at 0")


def test_bad_options(work):
    for args, message in [
        (["--video", "x.avi"], "--video needs a file name ending in .mp4 or .webm, not 'x.avi'"),
        (["--video", "x.mp4", "--video-size", "1281x960"], "--video-size needs WxH, even sides"),
        (["--video", "x.mp4", "--video-size", "320x240"], "--video-size needs WxH, even sides"),
        (["--video", "x.mp4", "--video-size", "1280*960"], "--video-size needs WxH, even sides"),
        (["--video", "x.mp4", "--video-size", "1280x"], "--video-size needs WxH, even sides"),
        (["--video-size", "1280x960"], "--video-size needs --video"),
    ]:
        p = subprocess.run([RECORD, "--dir", DATA, *args], capture_output=True, text=True, cwd=work)
        lines = p.stderr.splitlines()
        check(p.returncode == 2 and len(lines) == 1 and message in lines[0],
              f"{args}: exit {p.returncode}, {p.stderr!r}")
        check(not os.path.exists(os.path.join(work, "x.mp4")), f"{args}: wrote a file")
    p = subprocess.run([RECORD, "--dir", DATA, "--keys", "1", "--video", "/nonexistent/x.mp4"],
                       capture_output=True, text=True)
    check(p.returncode == 1 and "cannot write the video /nonexistent/x.mp4" in p.stderr,
          f"unwritable video: exit {p.returncode}, {p.stderr!r}")


def test_libraries_loaded_for_a_video_only(work):
    """Without --video nothing of FFmpeg is loaded; with it, the video module
    brings FFmpeg's libraries and libx264 (as the dynamic loader tells)."""
    libraries = ("quavex-video", "libavcodec", "libavformat", "libx264")

    def loaded(*args):
        p = subprocess.run([RECORD, "--dir", DATA, "--keys", "1", *args], capture_output=True,
                           text=True, env={**os.environ, "LD_DEBUG": "libs"}, cwd=work)
        check(p.returncode == 0, f"LD_DEBUG run {args}: exit {p.returncode}")
        inits = [line for line in p.stderr.splitlines() if "calling init:" in line]
        return {name for name in libraries if any(name in line for line in inits)}

    without = loaded("--state", os.path.join(work, "loaded.json"), "--wav",
                     os.path.join(work, "loaded.wav"))
    check(not without, f"without --video, loaded {sorted(without)}")
    video = loaded("--video", os.path.join(work, "loaded.mp4"))
    check(video == set(libraries), f"with --video, loaded only {sorted(video)}")


def test_progress_line(work):
    """A run of more than a second shows one updating line on a terminal and
    takes it away before the summary; with no terminal there is none. The
    video makes the run long enough: some 120 / 33 s."""
    args = [RECORD, "--dir", DATA, "--until-ms", "120000", "--video",
            os.path.join(work, "long.mp4")]
    plain = subprocess.run(args, capture_output=True, text=True)
    check(plain.returncode == 0 and plain.stdout == "" and
          plain.stderr.startswith("quavex-record: stopped at time limit") and
          plain.stderr.count("\n") == 1, f"no terminal: {plain.stdout!r}, {plain.stderr!r}")

    master, slave = pty.openpty()
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    shown = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the terminal closed with the program
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    out = p.stdout.read().decode()
    p.wait()
    # The line is taken away ("\r\033[K"), then the summary follows on the
    # terminal (which ends its line with "\r\n").
    progress, _, summary = shown.rpartition(b"\r\033[K")
    pieces = progress.split(b"\r")  # each update starts at the line's start
    check(p.returncode == 0 and out == "", f"terminal: standard output {out!r}")
    check(pieces[0] == b"" and len(pieces) >= 3 and
          all(u.startswith(b"quavex-record: ") and u.endswith(b"\033[K") for u in pieces[1:]),
          f"terminal: progress {shown[:200]!r}")
    check(summary.startswith(b"quavex-record: stopped at time limit") and
          summary.endswith(b"virtual\r\n") and summary.count(b"\n") == 1,
          f"terminal: the line stays or the summary is not alone: {shown[-80:]!r}")
    check(b" of 120.0 s virtual, 0 rounds\033" in shown and
          b" of 120.0 s virtual, 1 round\033" in shown, f"terminal: limits in {shown[-200:]!r}")


with tempfile.TemporaryDirectory() as work:
    test_libraries_loaded_for_a_video_only(work)
    test_progress_line(work)
    test_bad_options(work)
    for case in CASES:
        test_case(work, *case)

print("video test:", "failed" if failures else "passed")
sys.exit(1 if failures else 0)
