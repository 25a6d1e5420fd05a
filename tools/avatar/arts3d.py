"""3D arts worn on the head: hair styles, glasses and the species' ears and antennae, each a
COLLADA model in the head joint's space."""

import math

import numpy as np

import body
import dae
import geom

C = body.HEAD_CENTRE
R = np.asarray(body.HEAD_RADII, float)
NONE = {}


def head_dir(th, ph):
    return np.array([math.cos(ph) * math.sin(th), math.sin(ph), -math.cos(ph) * math.cos(th)])


def on_head(th, ph, k=1.0):
    return C + k * R * head_dir(th, ph)


def cap(front, side, back, k=1.1, bumps=None, rows=14, cols=32, bottom=None):
    """A shell over the skull from a hairline (degrees at the front, sides and back) to the
    crown; bumps(th, ph) adds to the radius scale."""
    part = geom.Part()

    def line(th):
        c = math.cos(th)
        if c >= 0:
            return math.radians(front + (side - front) * (1 - c))
        return math.radians(side + (back - side) * (-c))

    def point(s, a):
        th = (a - 0.5) * 2 * math.pi
        ph = line(th) + s * (math.pi / 2 - line(th))
        kk = k + (bumps(th, ph) if bumps else 0.0)
        return on_head(th, ph, kk)

    geom.grid(part, rows, cols, point, lambda s, a: (a, s), lambda s, a: NONE,
              lambda s, a: C)
    return part


def blob(centre, radii, rows=10, cols=14, shape=None):
    return geom.ellipsoid(centre, radii, (0, 0, 1, 1), NONE, rows=rows, cols=cols, shape=shape)


def cone(base, tip, r, n=10):
    """A rounded spike from a base point to a tip."""
    return geom.tube([base, tip], lambda t: r * (1 - t) ** 0.8 + 0.25, lambda t: r * (1 - t) ** 0.8 + 0.25,
                     (0, 0, 1, 1), lambda t: NONE, rows=6, cols=n, cap1=False)


def hair(style):
    p = geom.Part()
    if style == "short":
        p.add(cap(30, 0, -30, k=1.12, bumps=lambda th, ph: 0.03 * math.cos(6 * th) * math.cos(ph)
                  + 0.04 * math.sin(ph)))
    elif style == "spiky":
        p.add(cap(32, 5, -30, k=1.08))
        for i, (th, ph) in enumerate([(0, 52), (-30, 58), (30, 58), (-60, 50), (60, 50),
                                      (0, 75), (-120, 50), (120, 50), (180, 52), (-15, 34),
                                      (15, 34)]):
            d = head_dir(math.radians(th), math.radians(ph))
            base = on_head(math.radians(th), math.radians(ph), 1.0)
            tip = base + d * 15 + np.array([0, 4, 0])
            p.add(cone(base, tip, 6.5))
    elif style == "side":
        p.add(cap(36, 0, -30, k=1.11))
        p.add(blob(on_head(math.radians(-18), math.radians(44), 1.04), (18, 7, 9),
                   shape=lambda th, ph: 1.0))
    elif style == "mohawk":
        p.add(cap(40, 10, -25, k=1.02))
        for i in range(9):
            a = math.radians(-10 + i * 25)
            base = C + R * np.array([0, math.cos(a - math.radians(90)) * 0 + math.sin(a), -math.cos(a)])
            d = base - C
            d = d / np.linalg.norm(d)
            p.add(cone(base - d * 2, base + d * 12, 5.5))
    elif style == "afro":
        p.add(blob(C + np.array([0, 7, 3]), (37, 33, 35), rows=16, cols=24,
                   shape=lambda th, ph: 1 + 0.03 * math.cos(7 * th) * math.cos(5 * ph)))
    elif style == "curly":
        p.add(cap(32, 5, -30, k=1.07))
        k = 0
        for ph in (28, 48, 68, 84):
            n = {28: 14, 48: 12, 68: 8, 84: 1}[ph]
            for i in range(n):
                th = -math.pi + 2 * math.pi * (i + 0.5 * (k % 2)) / n
                if math.cos(th) > 0.6 and ph < 30:
                    continue
                p.add(blob(on_head(th, math.radians(ph), 1.06), (6, 6, 6), rows=6, cols=8))
            k += 1
    elif style == "buzz":
        p.add(cap(30, 5, -28, k=1.035))
    elif style == "long":
        p.add(cap(20, -25, -40, k=1.13, bumps=lambda th, ph: 0.03 * math.sin(ph)))
        p.add(blob(C + np.array([0, -16, 12]), (29, 34, 13), rows=12, cols=16))
        for sx in (-1, 1):
            p.add(blob(C + np.array([sx * 25, -18, 0]), (7, 28, 9), rows=10, cols=10))
    elif style == "bob":
        p.add(cap(22, -50, -55, k=1.14, bumps=lambda th, ph: 0.03 * math.sin(ph)))
    elif style == "ponytail":
        p.add(cap(20, -18, -30, k=1.13, bumps=lambda th, ph: 0.03 * math.sin(ph)))
        p.add(blob(C + np.array([0, 14, 30]), (5, 5, 5)))
        p.add(blob(C + np.array([0, -2, 37]), (9, 20, 8), shape=lambda th, ph: 1.0))
    elif style == "buns":
        p.add(cap(20, -15, -30, k=1.12))
        for sx in (-1, 1):
            p.add(blob(on_head(sx * math.radians(55), math.radians(55), 1.12), (10, 10, 10)))
    elif style == "pigtails":
        p.add(cap(20, -15, -30, k=1.12))
        for sx in (-1, 1):
            p.add(blob(C + np.array([sx * 33, -4, 8]), (7, 18, 7)))
            p.add(blob(C + np.array([sx * 30, 12, 6]), (4, 4, 4)))
    elif style == "pixie":
        p.add(cap(28, -10, -30, k=1.1))
        p.add(blob(on_head(math.radians(15), math.radians(40), 1.03), (16, 6, 9)))
    elif style == "puff":
        p.add(cap(24, -12, -25, k=1.1))
        p.add(blob(C + np.array([0, 30, 10]), (17, 15, 17),
                   shape=lambda th, ph: 1 + 0.05 * math.cos(6 * th) * math.cos(4 * ph)))
    elif style == "wavy":
        p.add(cap(24, -20, -45, k=1.12,
                  bumps=lambda th, ph: 0.03 * math.sin(8 * ph + 2 * th)))
        for i in range(7):
            th = math.radians(110 + i * 23.3)
            p.add(blob(on_head(th, math.radians(-40), 1.05) + np.array([0, -8, 0]),
                       (8, 14, 8), rows=8, cols=8))
    return p


def ring(path, r, n=8):
    """A tube around a closed path."""
    pts = list(path) + [path[0], path[1]]
    part = geom.Part()
    m = len(path)
    centres = []

    def point(s, a):
        i = s * m
        k = int(math.floor(i)) % m
        f = i - math.floor(i)
        p0, p1 = np.asarray(pts[k], float), np.asarray(pts[k + 1], float)
        c = p0 + (p1 - p0) * f
        tan = p1 - p0
        tan = tan / (np.linalg.norm(tan) + 1e-9)
        z = np.array([0, 0, 1.0])
        side = np.cross(tan, z)
        ang = a * 2 * math.pi
        return c + (z * math.cos(ang) + side * math.sin(ang)) * r

    def centre(s, a):
        i = s * m
        k = int(math.floor(i)) % m
        f = i - math.floor(i)
        p0, p1 = np.asarray(pts[k], float), np.asarray(pts[k + 1], float)
        return p0 + (p1 - p0) * f

    geom.grid(part, m * 2, n, point, lambda s, a: (s, a), lambda s, a: NONE, centre)
    del centres
    return part


def disc(path, centre, facing=-1):
    part = geom.Part()
    part.pos.append(tuple(centre))
    part.uv.append((0.5, 0.5))
    part.w.append(NONE)
    for p in path:
        part.pos.append(tuple(p))
        part.uv.append((0.5, 0.5))
        part.w.append(NONE)
    n = len(path)
    for i in range(n):
        a, b = 1 + i, 1 + (i + 1) % n
        tri = (0, a, b)
        P = np.asarray(part.pos, float)
        nn = np.cross(P[b] - P[0], P[a] - P[0])
        part.tri.append((0, b, a) if nn[2] * facing >= 0 else (0, a, b))
    return part


def outline(kind, cx, cy, z, size):
    pts = []
    n = 28
    for i in range(n):
        t = 2 * math.pi * i / n
        if kind == "round":
            x, y = math.cos(t), math.sin(t)
        elif kind == "square":
            c, s = math.cos(t), math.sin(t)
            x = math.copysign(abs(c) ** 0.45, c) * 1.1
            y = math.copysign(abs(s) ** 0.45, s) * 0.85
        elif kind == "star":
            rr = 1.15 if i % 2 == 0 else 0.6
            t = -math.pi / 2 + 2 * math.pi * i / n * 1.0
            rr = 1.2 - 0.55 * (0.5 + 0.5 * math.cos(5 * (t + math.pi / 2)))
            x, y = rr * math.cos(t), rr * math.sin(t)
        elif kind == "heart":
            x = 16 * math.sin(t) ** 3 / 15
            y = (13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)) / 15
        else:
            c, s = math.cos(t), math.sin(t)
            x = math.copysign(abs(c) ** 0.6, c) * 1.15
            y = math.copysign(abs(s) ** 0.6, s) * 0.8 - 0.1 * (s > 0)
        pts.append((cx + x * size, cy + y * size, z))
    return pts


def glasses(kind, frame_color, lens_color, lens_alpha):
    frames, lenses = geom.Part(), geom.Part()
    ey = C[1] + R[1] * math.sin(math.radians(4))
    ez = -30.5
    size = 8.4 if kind != "sun" else 9.0
    for sx in (-1, 1):
        ex = sx * 11.0
        path = outline(kind, ex, ey, ez, size)
        frames.add(ring(path, 0.9 if kind != "sun" else 1.2))
        lenses.add(disc(path, (ex, ey, ez + 0.2)))
        # The temples run back above the ears.
        frames.add(geom.tube([(sx * (11.0 + size), ey + 1, ez + 0.5), (sx * 29.5, ey + 2, -14),
                              (sx * 30.5, ey + 1, 2)], lambda t: 0.8, lambda t: 0.8, (0, 0, 1, 1),
                             lambda t: NONE, rows=8, cols=6))
    frames.add(geom.tube([(-11.0 + size * 0.95, ey + 1.5, ez), (0, ey + 3, ez - 1.2),
                          (11.0 - size * 0.95, ey + 1.5, ez)], lambda t: 0.8, lambda t: 0.8,
                         (0, 0, 1, 1), lambda t: NONE, rows=6, cols=6))
    mats = [dae.Material("matGlassFrame", frame_color), dae.Material("matGlassLens", lens_color,
                                                                     lens_alpha)]
    return mats, [("frame", frames, "matGlassFrame"), ("lens", lenses, "matGlassLens")]


def species(kind):
    """Ears and the like, skin coloured (matSpecies), inner parts in their own colour."""
    skin, inner = geom.Part(), geom.Part()
    inner_color = 0xFF9FB5
    if kind in ("human", "mars"):
        for sx in (-1, 1):
            skin.add(blob(C + np.array([sx * 28.2, -1, 1.5]), (3.2, 7, 5)))
    if kind == "cat":
        for sx in (-1, 1):
            th, ph = sx * math.radians(40), math.radians(52)
            base = on_head(th, ph, 0.93)
            d = head_dir(th, ph)
            tip = base + d * 20 + np.array([sx * 2, 3, 0])
            skin.add(geom.tube([base, tip], lambda t: 9.5 * (1 - t) + 0.6,
                               lambda t: 4.5 * (1 - t) + 0.5, (0, 0, 1, 1), lambda t: NONE,
                               rows=8, cols=12, cap1=False))
            f = np.array([0, 0, -1.0])
            inner.add(geom.tube([base + f * 3.4 + d * 2, tip + f * 1.2 - d * 3],
                                lambda t: 6 * (1 - t) + 0.4, lambda t: 1.2 * (1 - t) + 0.3,
                                (0, 0, 1, 1), lambda t: NONE, rows=6, cols=10, cap1=False))
    if kind == "mars":
        inner_color = 0x7CFF6B
        for sx in (-1, 1):
            base = on_head(sx * math.radians(22), math.radians(70), 0.97)
            mid = base + np.array([sx * 5, 10, -1])
            tip = mid + np.array([sx * 4, 7, -2])
            skin.add(geom.tube([base, mid, tip], lambda t: 1.3, lambda t: 1.3, (0, 0, 1, 1),
                               lambda t: NONE, rows=8, cols=8))
            inner.add(blob(tip, (3.6, 3.6, 3.6)))
    if kind == "venus":
        inner_color = 0xE8FFFF
        for sx in (-1, 1):
            base = C + np.array([sx * 27, 2, 3])
            skin.add(blob(base + np.array([sx * 6, 4, 4]), (3, 13, 9),
                          shape=lambda th, ph: 1 + 0.15 * math.cos(5 * ph)))
        inner.add(blob(on_head(0, math.radians(62), 1.0) + np.array([0, 3, 0]), (3.5, 3.5, 3.5)))
    mats = [dae.Material("matSpecies", 0xC98B62), dae.Material("matSpeciesInner", inner_color)]
    parts = [("skin", skin, "matSpecies")]
    if inner.pos:
        parts.append(("inner", inner, "matSpeciesInner"))
    return mats, parts


def write(path, name, mats, parts):
    meshes = []
    for node, part, mat in parts:
        part.pos = [tuple(np.asarray(p) * body.HEAD_SCALE) for p in part.pos]
        meshes.append((name + "_" + node, None, body.to_mesh(name + "_" + node + "_g", mat, part,
                                                             False)))
    dae.write_model(path, mats, [], [], meshes)


def write_hair(path, name, style):
    write(path, name, [dae.Material("matHair", 0x4A2A14)], [("hair", hair(style), "matHair")])
