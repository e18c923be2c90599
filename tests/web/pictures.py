# SPDX-License-Identifier: MIT
"""The little PNG and WAV handling the browser test needs: the recorder's
indexed screenshots read as RGB, a canvas written as PNG, WAV samples."""

import struct
import wave
import zlib

import numpy

# The PNG reading of scripts/png_digest.py (on the path the test sets).
from png_digest import SIGNATURE, chunks, unfilter


def read_indexed_png(path):
    """(indices as a height x width array, palette as an n x 3 array)."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise ValueError(path + " is no PNG")
    idat = b""
    palette = None
    for kind, body in chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 3 or interlace != 0:
                raise ValueError(path + ": not an 8-bit indexed, non-interlaced PNG")
        elif kind == b"PLTE":
            palette = numpy.frombuffer(body, dtype=numpy.uint8).reshape(-1, 3)
        elif kind == b"IDAT":
            idat += body
    pixels = unfilter(zlib.decompress(idat), width, height, 1)
    return numpy.frombuffer(pixels, dtype=numpy.uint8).reshape(height, width), palette


def write_rgb_png(path, rgb):
    """Writes a height x width x 3 array as a PNG (for a failure's evidence)."""
    height, width, _ = rgb.shape
    raw = b"".join(b"\x00" + rgb[y].tobytes() for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def read_wav_mono16(path):
    """(samples as int16 array, sample rate)."""
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2:
            raise ValueError(path + ": not mono 16-bit")
        return numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2"), w.getframerate()
