"""Rounded shapes for the avatars: swept tubes with elliptic sections and rounded ends,
ellipsoids, and their smooth normals."""

import math

import numpy as np


class Part:
    """Vertices, texture coordinates, triangles and per-vertex weights {joint: weight}."""

    def __init__(self):
        self.pos, self.uv, self.tri, self.w = [], [], [], []

    def add(self, other):
        base = len(self.pos)
        self.pos += other.pos
        self.uv += other.uv
        self.w += other.w
        self.tri += [(a + base, b + base, c + base) for a, b, c in other.tri]
        return self


def orient(part, centres):
    """Turns every triangle outward: its normal away from the centre given per vertex."""
    P = np.asarray(part.pos, float)
    C = np.asarray(centres, float)
    fixed = []
    for a, b, c in part.tri:
        n = np.cross(P[b] - P[a], P[c] - P[a])
        mid = (P[a] + P[b] + P[c]) / 3
        out = mid - (C[a] + C[b] + C[c]) / 3
        fixed.append((a, b, c) if np.dot(n, out) >= 0 else (a, c, b))
    part.tri = fixed


def grid(part, rows, cols, point, uv, weight, centre):
    """A (rows+1) x (cols+1) grid of vertices over s in [0,1] (rows) and a in [0,1] (cols)."""
    base = len(part.pos)
    centres = []
    for i in range(rows + 1):
        s = i / rows
        for j in range(cols + 1):
            a = j / cols
            part.pos.append(tuple(point(s, a)))
            part.uv.append(tuple(uv(s, a)))
            part.w.append(weight(s, a))
            centres.append(tuple(centre(s, a)))
    tri = []
    for i in range(rows):
        for j in range(cols):
            v00 = base + i * (cols + 1) + j
            v01, v10, v11 = v00 + 1, v00 + cols + 1, v00 + cols + 2
            tri += [(v00, v01, v11), (v00, v11, v10)]
    sub = Part()
    sub.pos, sub.tri = part.pos, tri
    all_centres = [None] * base + centres
    # Orientation needs the centres of the new vertices only.
    P = np.asarray(part.pos, float)
    fixed = []
    for a, b, c in tri:
        n = np.cross(P[b] - P[a], P[c] - P[a])
        mid = (P[a] + P[b] + P[c]) / 3
        cc = (np.asarray(all_centres[a]) + np.asarray(all_centres[b]) + np.asarray(all_centres[c])) / 3
        fixed.append((a, b, c) if np.dot(n, mid - cc) >= 0 else (a, c, b))
    part.tri += fixed


def smoothstep(e0, e1, x):
    t = min(1.0, max(0.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def polyline(points):
    pts = [np.asarray(p, float) for p in points]
    lengths = [0.0]
    for a, b in zip(pts, pts[1:]):
        lengths.append(lengths[-1] + float(np.linalg.norm(b - a)))
    total = lengths[-1]

    def at(t):
        d = min(max(t, 0.0), 1.0) * total
        for k in range(len(pts) - 1):
            if d <= lengths[k + 1] or k == len(pts) - 2:
                seg = max(lengths[k + 1] - lengths[k], 1e-9)
                u = (d - lengths[k]) / seg
                p = pts[k] + (pts[k + 1] - pts[k]) * u
                tan = (pts[k + 1] - pts[k]) / seg
                return p, tan
        return pts[-1], pts[-1] - pts[-2]

    return at, total, [l / total for l in lengths]


def tube(points, rx, rz, uv_rect, weight, rows=24, cols=20, cap0=True, cap1=True,
         forward=(0, 0, -1)):
    """A tube along the polyline; section radii rx(t) (sideways) and rz(t) (front to back);
    rounded ends. uv_rect = (u0, v0, u1, v1): u around (front at the middle), v from v1 at the
    start to v0 at the end. weight(t) gives the joint weights."""
    at, total, _ = polyline(points)
    part = Part()
    u0, v0, u1, v1 = uv_rect
    f = np.asarray(forward, float)
    r0 = max(rx(0.0), rz(0.0))
    r1 = max(rx(1.0), rz(1.0))
    c0 = r0 / total if cap0 else 0.0
    c1 = r1 / total if cap1 else 0.0
    span = 1.0 + c0 + c1

    def frame(t):
        p, tan = at(t)
        tan = tan / np.linalg.norm(tan)
        fw = f - tan * np.dot(f, tan)
        if np.linalg.norm(fw) < 1e-6:
            fw = np.array([0.0, 1.0, 0.0]) - tan * tan[1]
        fw = fw / np.linalg.norm(fw)
        side = np.cross(tan, fw)
        return p, tan, fw, side

    def params(s):
        t = s * span - c0
        k = 1.0
        if t < 0:
            e = -t / c0
            k = math.sqrt(max(0.0, 1 - e * e))
        elif t > 1:
            e = (t - 1) / c1
            k = math.sqrt(max(0.0, 1 - e * e))
        return t, k

    def point(s, a):
        t, k = params(s)
        p, tan, fw, side = frame(min(max(t, 0), 1))
        p = p + tan * (t - min(max(t, 0), 1)) * total
        ang = (a - 0.5) * 2 * math.pi
        tc = min(max(t, 0), 1)
        return p + fw * math.cos(ang) * rz(tc) * k + side * math.sin(ang) * rx(tc) * k

    def centre(s, a):
        t, _ = params(s)
        p, tan, _, _ = frame(min(max(t, 0), 1))
        return p + tan * (t - min(max(t, 0), 1)) * total

    def uv(s, a):
        t, _ = params(s)
        t = min(max(t, 0.0), 1.0)
        margin = 0.004
        return (u0 + margin + a * (u1 - u0 - 2 * margin), v1 - margin - t * (v1 - v0 - 2 * margin))

    grid(part, rows, cols, point, uv, lambda s, a: weight(min(max(params(s)[0], 0), 1)), centre)
    return part


def ellipsoid(centre, radii, uv_rect, weight, rows=16, cols=20, shape=None, uv_map=None):
    """An ellipsoid; `shape(theta, phi)` scales the radius; uv_map(theta, phi) -> (u, v)."""
    c = np.asarray(centre, float)
    rx, ry, rz = radii
    part = Part()
    u0, v0, u1, v1 = uv_rect

    def angles(s, a):
        return (a - 0.5) * 2 * math.pi, (s - 0.5) * math.pi

    def point(s, a):
        th, ph = angles(s, a)
        k = shape(th, ph) if shape else 1.0
        return c + k * np.array([rx * math.cos(ph) * math.sin(th), ry * math.sin(ph),
                                 -rz * math.cos(ph) * math.cos(th)])

    def uv(s, a):
        th, ph = angles(s, a)
        if uv_map:
            return uv_map(th, ph)
        return (u0 + 0.004 + a * (u1 - u0 - 0.008), v0 + 0.004 + s * (v1 - v0 - 0.008))

    grid(part, rows, cols, point, uv, lambda s, a: weight, lambda s, a: c)
    return part


def normals(pos, tri):
    """Smooth normals: face normals summed over every vertex at the same place."""
    P = np.asarray(pos, float)
    acc = np.zeros_like(P)
    for a, b, c in tri:
        n = np.cross(P[b] - P[a], P[c] - P[a])
        acc[a] += n
        acc[b] += n
        acc[c] += n
    keys = {}
    for i, p in enumerate(P):
        keys.setdefault(tuple(np.round(p, 3)), []).append(i)
    out = np.zeros_like(P)
    for idx in keys.values():
        s = acc[idx].sum(axis=0)
        l = np.linalg.norm(s)
        s = s / l if l > 1e-12 else np.array([0.0, 0.0, -1.0])
        out[idx] = s
    return out


def drop_degenerate(part):
    P = np.asarray(part.pos, float)
    keep = []
    for a, b, c in part.tri:
        if np.linalg.norm(np.cross(P[b] - P[a], P[c] - P[a])) > 1e-8:
            keep.append((a, b, c))
    part.tri = keep
