"""Pictures painted on the body atlas (tops, bottoms, shoes, species marks) and on the head
atlas (face marks and objects). Each is a transparent 256 x 256 picture."""

import math

import numpy as np

import body
import paint

SIZE = 256


def region(c, name):
    u0, v0, u1, v1 = body.ATLAS[name]
    x0, x1 = u0 * SIZE, u1 * SIZE
    y0, y1 = (1 - v1) * SIZE, (1 - v0) * SIZE
    mask = (c.x >= x0) & (c.x < x1) & (c.y >= y0) & (c.y < y1)
    U = (c.x - x0) / (x1 - x0)
    V = (c.y - y0) / (y1 - y0)
    return mask, U, V


def soft(d, width=0.012):
    """Coverage across a boundary given in region units."""
    return np.clip(0.5 - d / width, 0, 1)


def torso(c):
    m, U, V = region(c, "torso")
    return m, U, V  # V: 0 at the crotch, 1 at the neck


def top(color, sleeve=0.42, neck="crew", hem=0.25, pattern=None, sleeve_color=None, trim=None,
        legs=0.0, emblem=None):
    c = paint.Canvas(SIZE, SIZE)
    m, U, V = torso(c)
    front = np.maximum(0, 1 - np.abs(U - 0.5) / (0.09 if neck == "v" else 0.12))
    depth = {"crew": 0.04, "v": 0.16, "scoop": 0.08, "boat": 0.0, "high": -0.05}[neck]
    neckline = 0.86 - depth * front
    cov = m * soft(hem - V) * soft(V - neckline)
    if legs > 0:
        cov = m * soft(V - neckline)  # a dress reaches the crotch
    c.over(cov, color)
    if pattern:
        pattern(c, m, U, V, cov)
    if emblem:
        emblem(c, m, U, V, cov)
    if trim is not None:
        band = m * soft(np.abs(V - neckline + 0.015) - 0.015, 0.006)
        c.over(band, trim)
        if legs <= 0:
            c.over(m * soft(np.abs(V - hem - 0.012) - 0.012, 0.006), trim)
    for side in ("L", "R"):
        am, AU, AV = region(c, "arm_" + side)
        scov = am * soft(AV - sleeve, 0.015)
        c.over(scov, sleeve_color if sleeve_color is not None else color)
        if trim is not None:
            c.over(am * soft(np.abs(AV - sleeve + 0.02) - 0.02, 0.01), trim)
        if pattern and sleeve_color is None:
            pattern(c, am, AU, 1 - AV * 0.5, scov)
    if legs > 0:
        for side in ("L", "R"):
            lm, LU, LV = region(c, "leg_" + side)
            c.over(lm * soft(LV - legs, 0.015), color)
            if pattern:
                pattern(c, lm, LU, -LV * 0.5, lm * soft(LV - legs, 0.015))
            if trim is not None:
                c.over(lm * soft(np.abs(LV - legs + 0.02) - 0.02, 0.01), trim)
    return c


def stripes(color, period=0.1, width=0.5):
    def f(c, m, U, V, cov):
        ph = (V / period) % 1.0
        c.over(cov * soft(np.abs(ph - 0.5) - width / 2, 0.06), color)
    return f


def checks(color, period=0.12):
    def f(c, m, U, V, cov):
        a = soft(np.abs((V / period) % 1.0 - 0.5) - 0.18, 0.05)
        b = soft(np.abs((U / (period * 0.6)) % 1.0 - 0.5) - 0.18, 0.05)
        c.over(cov * a, color, 0.45)
        c.over(cov * b, color, 0.45)
    return f


def dots(color, period=6.5, r=1.7):
    """Round dots, measured in scene units on the torso (88 around, 65 high)."""
    def f(c, m, U, V, cov):
        X, Y = U * 88.0, V * 65.0
        row = np.floor(Y / period)
        du = ((X / period + 0.5 * row) % 1.0 - 0.5) * period
        dv = ((Y / period) % 1.0 - 0.5) * period
        c.over(cov * soft(np.hypot(du, dv) - r, 0.5), color)
    return f


def logo(kind, color, v=0.6, size=0.1):
    """A sign on the chest: star, heart, circle, bolt, band."""
    def f(c, m, U, V, cov):
        if not np.any(m & (V > 0.9)):  # only on the torso, not the sleeves
            pass
        # Region units to a square space: the torso is 0.5 x 0.5 of the atlas.
        x, y = (U - 0.5) * 1.35, (V - v)
        if kind == "star":
            pts = paint.star_points(0, 0, size, 0.45, rot=math.pi / 2)
            d = paint.polygon_sd(x, y, pts)
        elif kind == "heart":
            pts = [(px, -py) for px, py in paint.heart_points(0, 0.01, size)]
            d = paint.polygon_sd(x, y, pts)
        elif kind == "circle":
            d = np.hypot(x, y) - size
        elif kind == "bolt":
            s = size
            pts = [(-0.2 * s, s), (0.45 * s, 0.1 * s), (0.05 * s, 0.05 * s), (0.25 * s, -s),
                   (-0.45 * s, -0.05 * s), (-0.05 * s, 0)]
            d = paint.polygon_sd(x, y, pts)
        else:
            d = np.abs(y) - size * 0.35
        torso_only = (U >= 0) & (U <= 1) & np.asarray(m)
        c.over(cov * torso_only * soft(d, 0.012), color)
    return f


def combine(*fs):
    def f(c, m, U, V, cov):
        for g in fs:
            g(c, m, U, V, cov)
    return f


def pocket(color):
    def f(c, m, U, V, cov):
        d = paint.box_sd(U, V, 0.36, 0.3, 0.64, 0.46, 0.03)
        c.over(cov * soft(d, 0.01), color)
    return f


def open_jacket(inner):
    def f(c, m, U, V, cov):
        c.over(cov * soft(np.abs(U - 0.5) - 0.07, 0.01), inner)
        c.over(cov * soft(np.abs(np.abs(U - 0.5) - 0.075) - 0.006, 0.004), 0x222222, 0.6)
    return f


def bottoms(color, length=0.95, waist=0.40, belt=None, pattern=None, skirt=False, hem=None):
    c = paint.Canvas(SIZE, SIZE)
    m, U, V = torso(c)
    cov = m * soft(V - waist)
    c.over(cov, color)
    if pattern:
        pattern(c, m, U, V, cov)
    if belt is not None:
        c.over(m * soft(np.abs(V - waist + 0.025) - 0.022, 0.006), belt)
    for side in ("L", "R"):
        lm, LU, LV = region(c, "leg_" + side)
        lcov = lm * soft(LV - length, 0.012)
        c.over(lcov, color)
        if pattern:
            pattern(c, lm, LU, -LV, lcov)
        if hem is not None:
            c.over(lm * soft(np.abs(LV - length + 0.025) - 0.025, 0.008), hem)
    return c


def seams(color):
    def f(c, m, U, V, cov):
        for s in (0.25, 0.75):
            c.over(cov * soft(np.abs(U - s) - 0.006, 0.004), color, 0.7)
    return f


def shoes(color, sole=0xF4F4F4, accent=None, high=0.93, laces=None):
    c = paint.Canvas(SIZE, SIZE)
    for side in ("L", "R"):
        fm, FU, FV = region(c, "foot_" + side)
        c.over(fm, color)
        # FV: 0 at the top of the foot, 1 at the sole.
        c.over(fm * soft(0.66 - FV, 0.02), sole)
        if accent is not None:
            c.over(fm * soft(np.abs(FV - 0.5) - 0.05, 0.02) * soft(np.abs(FU - 0.5) - 0.32, 0.02),
                   accent)
        if laces is not None:
            for k in range(3):
                c.over(fm * soft(np.abs(FV - 0.12 - 0.1 * k) - 0.018, 0.01) *
                       soft(np.abs(FU - 0.5) - 0.07, 0.01), laces)
        lm, LU, LV = region(c, "leg_" + side)
        c.over(lm * soft(high - LV, 0.01), color)
        if accent is not None and high < 0.85:
            c.over(lm * soft(np.abs(LV - high - 0.03) - 0.02, 0.01), accent)
    return c


def species(kind):
    """Marks painted over the skin for a species (translucent, so any skin shade shows)."""
    c = paint.Canvas(SIZE, SIZE)
    parts = ["torso", "arm_L", "arm_R", "leg_L", "leg_R"]
    for name in parts:
        m, U, V = region(c, name)
        back = np.abs(U - 0.5) * 2  # 0 at the front, 1 at the back
        if kind == "cat":
            wob = 0.02 * np.sin(U * 2 * math.pi * 3)
            ph = ((V + wob) / 0.14) % 1.0
            c.over(m * soft(np.abs(ph - 0.5) - 0.14, 0.05) * np.clip(back * 1.6 - 0.3, 0, 1),
                   0x3A1A08, 0.45)
            if name == "torso":
                c.over(m * soft(paint.ellipse_sd(U, V, 0.5, 0.45, 0.13, 0.3), 0.03), 0xFFF4E8,
                       0.55)
        elif kind == "mars":
            du = (U / 0.14 + 0.5 * np.floor(V / 0.14)) % 1.0 - 0.5
            dv = (V / 0.14) % 1.0 - 0.5
            c.over(m * soft(np.hypot(du, dv) - 0.2, 0.08), 0x2A0A40, 0.32)
        elif kind == "venus":
            du = (U / 0.12 + 0.5 * np.floor(V / 0.1)) % 1.0 - 0.5
            dv = (V / 0.1) % 1.0 - 0.5
            d = np.minimum(np.abs(du) + np.abs(dv) * 3, np.abs(du) * 3 + np.abs(dv))
            c.over(m * soft(d - 0.22, 0.06), 0xFFFFFF, 0.55)
    return c


# The face, in head-atlas pixels.
def face_species(kind):
    c = paint.Canvas(SIZE, SIZE)
    x, y = c.x, c.y
    if kind == "cat":
        c.over(paint.aa(paint.ellipse_sd(x, y, 128, 150, 30, 17)), 0xFFF6EC, 0.6)
        for sx in (-1, 1):
            for k, dy in enumerate((-4, 2, 8)):
                ax, ay = 128 + sx * 14, 147 + dy * 0.5
                bx, by = 128 + sx * 44, 140 + dy * 1.6
                ex, ey = bx - ax, by - ay
                t = np.clip(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey), 0, 1)
                d = np.hypot(x - ax - ex * t, y - ay - ey * t) - 0.9
                c.over(paint.aa(d), 0x3A2A20, 0.8)
        c.over(paint.aa(paint.polygon_sd(x, y, [(120, 137), (136, 137), (128, 146)])), 0xF07090)
    elif kind == "mars":
        for k, dx in enumerate((-12, 0, 12)):
            c.over(paint.aa(paint.circle_sd(x, y, 128 + dx, 86 - (k == 1) * 4, 3.2)), 0x40F0A0)
    elif kind == "venus":
        for px, py, r in ((86, 140, 5), (94, 150, 3), (170, 140, 5), (162, 150, 3), (128, 82, 6)):
            d = np.minimum(np.abs(x - px) + np.abs(y - py) * 3, np.abs(x - px) * 3 + np.abs(y - py))
            c.over(paint.aa(d - r), 0xFFFFFF, 0.9)
    return c


def face_object(kind):
    c = paint.Canvas(SIZE, SIZE)
    x, y = c.x, c.y
    if kind == "blush":
        for px in (86, 170):
            c.over(paint.aa(paint.ellipse_sd(x, y, px, 146, 13, 8), 4), 0xFF6F8F, 0.45)
    elif kind == "freckles":
        for px, py in ((88, 142), (96, 147), (82, 149), (92, 138), (168, 142), (160, 147),
                       (174, 149), (164, 138), (120, 133), (136, 133)):
            c.over(paint.aa(paint.circle_sd(x, y, px, py, 1.6)), 0x8A4A20, 0.7)
    elif kind == "mustache":
        pts = []
        for i in range(41):
            t = i / 40
            px = 128 + (t - 0.5) * 44
            py = 146 - 6 * math.sin(t * math.pi) + 3 * math.cos(t * 2 * math.pi)
            pts.append((px, py))
        for i in range(40, -1, -1):
            t = i / 40
            px = 128 + (t - 0.5) * 40
            py = 151 - 2 * math.sin(t * math.pi) + 4 * abs(t - 0.5) * 2
            pts.append((px, py))
        c.over(paint.aa(paint.polygon_sd(x, y, pts)), 0x4A2A14)
    elif kind == "beard":
        d = paint.ellipse_sd(x, y, 128, 166, 54, 34)
        cut = paint.ellipse_sd(x, y, 128, 150, 40, 22)
        c.over(paint.aa(np.maximum(d, -cut), 2) * (y > 140), 0x4A2A14, 0.9)
    elif kind == "spot":
        c.over(paint.aa(paint.circle_sd(x, y, 158, 156, 2.2)), 0x3A1A10)
    elif kind == "star":
        c.over(paint.aa(paint.polygon_sd(x, y, paint.star_points(172, 140, 9))), 0xFFD23F)
    elif kind == "heart":
        c.over(paint.aa(paint.polygon_sd(x, y, paint.heart_points(172, 142, 8))), 0xFF4F7F)
    elif kind == "paint":
        for k in range(3):
            c.over(paint.aa(paint.box_sd(x, y, 70, 132 + 6 * k, 96, 135 + 6 * k, 1.5)),
                   (0xE03030, 0xF0F0F0, 0x3050E0)[k], 0.9)
    return c
