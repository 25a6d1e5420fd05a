#!/usr/bin/env python3
"""Draws the development server's track pictures, data/covers/artist-<trackId>.png and
album-<trackId>.png (120 x 120): a lit silhouette for the artist, a geometric sleeve for the
album, coloured from the track id. Deterministic; run from the repository root."""
import colorsys
import math
import os
import struct
import zlib

W = H = 120
TRACKS = range(7001, 7019)


def hue_rgb(h, s, v):
    return tuple(c * 255 for c in colorsys.hsv_to_rgb(h % 1.0, s, v))


def artist_pixel(track, x, y):
    h = (track * 0.137) % 1.0
    t = y / H
    r, g, b = hue_rgb(h, 0.55, 0.35 + 0.45 * (1 - t))
    # A spotlight from above.
    d = math.hypot(x - 60, y - 10) / 90
    light = max(0.0, 1 - d) * 0.5
    r, g, b = r + 255 * light, g + 255 * light, b + 255 * light
    # The singer: head and shoulders against the light.
    def half_width(y):
        return 9 + min(y - 62, 14) * 2.0 + max(0, y - 76) * 0.25

    head = math.hypot(x - 60, y - 44) < 18
    body = y > 62 and abs(x - 60) < half_width(y)
    if head or body:
        edge = hue_rgb(h + 0.5, 0.6, 0.9)
        rim = (head and math.hypot(x - 60, y - 44) > 16) or (
            body and not head and abs(x - 60) > half_width(y) - 2)
        r, g, b = edge if rim else (18, 14, 26)
    return r, g, b


def album_pixel(track, x, y):
    h = (track * 0.291) % 1.0
    style = track % 3
    if style == 0:
        # Rings from one corner.
        d = math.hypot(x - 20, y - 100)
        band = int(d / 12) % 2
        r, g, b = hue_rgb(h + 0.08 * band, 0.7, 0.55 + 0.35 * band)
    elif style == 1:
        # Diagonal stripes.
        band = int((x + y) / 15) % 3
        r, g, b = hue_rgb(h + band * 0.12, 0.65, 0.5 + band * 0.2)
    else:
        # A sun over a horizon.
        r, g, b = hue_rgb(h, 0.6, 0.3 + 0.5 * y / H)
        if math.hypot(x - 60, y - 62) < 30 and y < 80:
            r, g, b = hue_rgb(h + 0.15, 0.5, 1.0)
        if y >= 80:
            r, g, b = hue_rgb(h + 0.5, 0.5, 0.25 + 0.02 * ((y - 80) % 6))
    if x < 3 or y < 3 or x >= W - 3 or y >= H - 3:
        r, g, b = 240, 240, 240
    return r, g, b


def png(pixel):
    rows = b"".join(b"\x00" + bytes(max(0, min(255, int(c))) for x in range(W)
                                    for c in pixel(x, y)) for y in range(H))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    os.makedirs("data/covers", exist_ok=True)
    for track in TRACKS:
        for kind, pixel in (("artist", artist_pixel), ("album", album_pixel)):
            with open("data/covers/%s-%d.png" % (kind, track), "wb") as f:
                f.write(png(lambda x, y, p=pixel, t=track: p(t, x, y)))


if __name__ == "__main__":
    main()
