#!/usr/bin/env python3
"""Writes a Windows icon of PNG images (as Windows Vista and later read them): make-ico.py OUT.ico PNG..."""
import struct
import sys


def size_of(png):
    if png[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("make-ico: not a PNG file")
    return struct.unpack(">II", png[16:24])


def main(out, pngs):
    images = [open(p, "rb").read() for p in pngs]
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for png in images:
        width, height = size_of(png)
        # 256 is written as 0.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    with open(out, "wb") as f:
        f.write(head + entries + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
