"""Anti-aliased painting into RGBA pictures with numpy, and PNG writing."""

import math
import struct
import zlib

import numpy as np


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        y, x = np.mgrid[0:h, 0:w]
        self.x = x + 0.5
        self.y = y + 0.5
        self.rgb = np.zeros((h, w, 3))  # premultiplied
        self.a = np.zeros((h, w))

    def over(self, cov, color, alpha=1.0):
        """Paints colour 0xRRGGBB with coverage `cov` (array or number) times alpha."""
        k = np.clip(cov, 0, 1) * alpha
        if np.isscalar(k):
            k = np.full((self.h, self.w), k)
        c = np.array([(color >> 16) & 255, (color >> 8) & 255, color & 255], float) / 255
        self.rgb = self.rgb * (1 - k)[..., None] + c[None, None, :] * k[..., None]
        self.a = self.a * (1 - k) + k

    def png(self, path):
        a = np.clip(self.a, 0, 1)
        rgb = np.where(a[..., None] > 1e-6, self.rgb / np.maximum(a, 1e-6)[..., None], 0)
        img = np.concatenate([np.clip(rgb, 0, 1), a[..., None]], axis=2)
        data = np.round(img * 255).astype(np.uint8)
        write_png(path, data)


def write_png(path, rgba):
    h, w, _ = rgba.shape
    raw = b"".join(b"\x00" + rgba[y].tobytes() for y in range(h))

    def chunk(tag, body):
        c = struct.pack(">I", len(body)) + tag + body
        return c + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def aa(d, px=1.0):
    """Coverage of a signed distance (negative inside), in pixels."""
    return np.clip(0.5 - d / px, 0, 1)


def ellipse_sd(x, y, cx, cy, rx, ry):
    q = np.sqrt(((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2)
    return (q - 1) * min(rx, ry)


def circle_sd(x, y, cx, cy, r):
    return np.hypot(x - cx, y - cy) - r


def box_sd(x, y, x0, y0, x1, y1, r=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = np.abs(x - cx) - hx, np.abs(y - cy) - hy
    return np.hypot(np.maximum(qx, 0), np.maximum(qy, 0)) + np.minimum(np.maximum(qx, qy), 0) - r


def polygon_sd(x, y, pts):
    pts = np.asarray(pts, float)
    d = np.full(x.shape, 1e9)
    inside = np.zeros(x.shape, bool)
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = np.clip((wx * ex + wy * ey) / max(ex * ex + ey * ey, 1e-12), 0, 1)
        d = np.minimum(d, np.hypot(wx - ex * t, wy - ey * t))
        cond = ((ay > y) != (by > y)) & (x < (bx - ax) * (y - ay) / (by - ay + 1e-12) + ax)
        inside ^= cond
    return np.where(inside, -d, d)


def star_points(cx, cy, r, inner=0.45, n=5, rot=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        rr = r if i % 2 == 0 else r * inner
        a = rot + math.pi * i / n
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def heart_points(cx, cy, r, n=40):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * r / 16, cy - y * r / 16))
    return pts
