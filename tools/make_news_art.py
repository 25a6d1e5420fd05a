#!/usr/bin/env python3
"""Draws the development server's news picture, data/news/tonight.png (474 x 270): a stage
with an equalizer under spotlights. Deterministic; run from the repository root."""
import math
import struct
import zlib

W, H = 474, 270


def pixel(x, y):
    # Night-blue gradient with two soft spotlights.
    t = y / H
    r, g, b = 20 + 30 * (1 - t), 36 + 50 * (1 - t), 80 + 70 * (1 - t)
    for cx in (130, 344):
        d = abs(x - cx - (y - H) * 0.25 * (1 if cx < W / 2 else -1))
        spot = max(0.0, 1 - d / (40 + y * 0.35)) * 0.35
        r, g, b = r + 255 * spot * 0.9, g + 255 * spot * 0.85, b + 255 * spot * 0.6
    # Equalizer bars along the bottom.
    bar, gap = 22, 8
    i = x // (bar + gap)
    if x % (bar + gap) < bar and y > 60:
        height = 60 + 110 * abs(math.sin(i * 1.7 + 0.6)) * (0.6 + 0.4 * abs(math.cos(i * 0.45)))
        if y > H - 20 - height and y < H - 20:
            k = (H - 20 - y) / 170
            r, g, b = 255, 176 - 90 * k, 58 - 30 * k
    # A stage line.
    if H - 20 <= y < H - 16:
        r, g, b = 255, 213, 74
    return tuple(max(0, min(255, int(v))) for v in (r, g, b))


def main():
    rows = b"".join(b"\x00" + bytes(c for x in range(W) for c in pixel(x, y)) for y in range(H))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    with open("data/news/tonight.png", "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
