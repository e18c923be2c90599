#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Prints one SHA-256 per PNG file of what it shows, not of how it was
# compressed: the header, the palette, the text chunks and the decoded pixel
# rows. Two files with the same picture and comment print the same line
# whatever zlib level and row filters wrote them. Any other file is hashed
# as it is. Output as sha256sum's.
#   scripts/png_digest.py FILE...
# Its PNG reading (chunks, unfilter) serves the browser test as well.
import hashlib
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(blob):
    """(kind, body) of every chunk after the signature, in order."""
    at = len(SIGNATURE)
    while at < len(blob):
        (length,) = struct.unpack(">I", blob[at : at + 4])
        yield blob[at + 4 : at + 8], blob[at + 8 : at + 8 + length]
        at += 12 + length


def unfilter(data, width, height, bpp):
    """The pixel rows of decompressed image data, without their filters."""
    stride = width * bpp
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = data[at], bytearray(data[at + 1 : at + 1 + stride])
        at += 1 + stride
        for i in range(stride if kind else 0):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 255
            elif kind != 0:
                raise ValueError("unknown row filter %d" % kind)
        rows.append(bytes(line))
        previous = line
    return b"".join(rows)


def digest(path):
    with open(path, "rb") as f:
        blob = f.read()
    if not blob.startswith(SIGNATURE):
        return hashlib.sha256(blob).hexdigest()
    idat, kept, header = [], [], None
    for kind, body in chunks(blob):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
            kept.append(kind + body[:10] + body[12:])  # not the compression fields
        elif kind == b"IDAT":
            idat.append(body)
        elif kind != b"IEND":
            kept.append(kind + body)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour not in (0, 3):
        raise ValueError("%s: only 8-bit, one sample a pixel, not interlaced" % path)
    pixels = unfilter(zlib.decompress(b"".join(idat)), width, height, 1)
    h = hashlib.sha256()
    for chunk in kept:
        h.update(struct.pack(">I", len(chunk)) + chunk)
    h.update(pixels)
    return h.hexdigest()


if __name__ == "__main__":
    for name in sys.argv[1:]:
        print("%s  %s" % (digest(name), name))
