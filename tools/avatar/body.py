"""The humanoid skeleton shared by both avatars, and their rounded bodies."""

import math

import numpy as np

import dae
import geom

# Joints in the bind pose (feet at y 0, facing -z, the avatar's left at +x).
JOINTS = [
    ("hips", None, (0, 64, 0)),
    ("spine", "hips", (0, 76, 0)),
    ("chest", "spine", (0, 92, 0)),
    ("neck", "chest", (0, 108, 0)),
    ("head", "neck", (0, 114, 0)),
    ("arm_L", "chest", (16.5, 103, 0)),
    ("forearm_L", "arm_L", (20.5, 84, 0)),
    ("hand_L", "forearm_L", (23, 66, 0)),
    ("arm_R", "chest", (-16.5, 103, 0)),
    ("forearm_R", "arm_R", (-20.5, 84, 0)),
    ("hand_R", "forearm_R", (-23, 66, 0)),
    ("thigh_L", "hips", (8.3, 60, 0)),
    ("shin_L", "thigh_L", (8.6, 33, 0)),
    ("foot_L", "shin_L", (9, 8, 0)),
    ("thigh_R", "hips", (-8.3, 60, 0)),
    ("shin_R", "thigh_R", (-8.6, 33, 0)),
    ("foot_R", "shin_R", (-9, 8, 0)),
]
NAMES = [j[0] for j in JOINTS]
POS = {j[0]: np.asarray(j[2], float) for j in JOINTS}
# The head's sphere, relative to the head joint, as the head arts are drawn; HEAD_SCALE sizes it
# all (the head and what it wears) about the joint.
HEAD_CENTRE = np.array([0.0, 30.0, -1.0])
HEAD_RADII = (29.0, 30.0, 27.5)
HEAD_SCALE = 0.86

# The body atlas: (u0, v0, u1, v1) of each part; v grows upward.
ATLAS = {
    "torso": (0.0, 0.5, 0.5, 1.0),
    "arm_L": (0.5, 0.5, 0.75, 1.0),
    "arm_R": (0.75, 0.5, 1.0, 1.0),
    "leg_L": (0.0, 0.0, 0.25, 0.46),
    "leg_R": (0.25, 0.0, 0.5, 0.46),
    "hand_L": (0.5, 0.26, 0.75, 0.46),
    "hand_R": (0.75, 0.26, 1.0, 0.46),
    "foot_L": (0.5, 0.0, 0.75, 0.22),
    "foot_R": (0.75, 0.0, 1.0, 0.22),
}


def joints():
    return [dae.Joint(n, p, POS[n]) for n, p, _ in JOINTS]


def lerp(a, b, t):
    return a + (b - a) * t


def profile(points):
    """A piecewise smooth function through (t, value) points."""
    def f(t):
        for (t0, a), (t1, b) in zip(points, points[1:]):
            if t <= t1:
                u = (t - t0) / (t1 - t0) if t1 > t0 else 0
                u = u * u * (3 - 2 * u)
                return a + (b - a) * u
        return points[-1][1]
    return f


def blend(chain, cuts, width):
    """Weights along a tube: chain of joints, cut positions (in t) between them."""
    def w(t):
        out = {chain[0]: 1.0}
        for k, c in enumerate(cuts):
            s = geom.smoothstep(c - width, c + width, t)
            if s <= 0:
                break
            out = {j: v * (1 - s) for j, v in out.items()}
            out[chain[k + 1]] = out.get(chain[k + 1], 0) + s
        return {j: v for j, v in out.items() if v > 1e-4}
    return w


def body(female):
    """The skinned body (matBody): torso, arms, hands, legs and feet."""
    part = geom.Part()
    s = 0.9 if female else 1.0
    # Torso from the crotch to the neck.
    torso_pts = [(0, 57, 0.5), (0, 64, 0), (0, 78, 0), (0, 94, 0), (0, 110, 0), (0, 122, 0)]
    hip = 15.2 if female else 14.6
    waist = 12.2 if female else 13.8
    chest = 13.8 if female else 16.0
    rx = profile([(0, hip * 0.78), (0.16, hip), (0.38, waist), (0.62, chest), (0.8, chest * 0.9),
                  (0.9, 6.0), (1, 5.2)])
    rz = profile([(0, 9.0), (0.16, 10.4), (0.38, 9.6), (0.62, 10.4 if female else 10.8),
                  (0.8, 9.0), (0.9, 5.4), (1, 4.8)])
    ys = [p[1] for p in torso_pts]
    tt = lambda y: (y - ys[0]) / (ys[-1] - ys[0])
    torso_w = blend(["hips", "spine", "chest", "neck"], [tt(71), tt(86), tt(108)], 0.06)
    part.add(geom.tube(torso_pts, rx, rz, ATLAS["torso"], torso_w, rows=24, cols=24,
                       cap1=False))
    for side, sx in (("L", 1), ("R", -1)):
        sh, el, wr = POS["arm_" + side], POS["forearm_" + side], POS["hand_" + side]
        start = sh + np.array([-3.0 * sx, 1.5, 0])
        a_r = profile([(0, 5.6 * s), (0.45, 4.8 * s), (0.55, 4.5 * s), (1, 3.9 * s)])
        arm_w = blend(["chest", "arm_" + side, "forearm_" + side, "hand_" + side],
                      [0.08, 0.5, 0.97], 0.07)
        part.add(geom.tube([start, sh, el, wr], a_r, a_r, ATLAS["arm_" + side], arm_w,
                           rows=16, cols=12))
        # A mitten hand with a thumb.
        hand_c = wr + np.array([0.4 * sx, -5.0, -0.4])
        part.add(geom.ellipsoid(hand_c, (4.0 * s, 5.8 * s, 4.5 * s), ATLAS["hand_" + side],
                                {"hand_" + side: 1.0}, rows=8, cols=10))
        thumb_c = wr + np.array([-0.6 * sx, -3.4, -3.2])
        part.add(geom.ellipsoid(thumb_c, (1.8 * s, 3.0 * s, 1.9 * s), ATLAS["hand_" + side],
                                {"hand_" + side: 1.0}, rows=6, cols=8))
        hp, kn, an = POS["thigh_" + side], POS["shin_" + side], POS["foot_" + side]
        l_r = profile([(0, 8.4 if female else 8.2), (0.45, 6.4), (0.55, 6.0), (0.9, 4.9),
                       (1, 4.8)])
        leg_w = blend(["hips", "thigh_" + side, "shin_" + side, "foot_" + side],
                      [0.04, 0.5, 0.97], 0.06)
        part.add(geom.tube([hp + np.array([0, 4, 0]), kn, an + np.array([0, -1, 0])], l_r, l_r,
                           ATLAS["leg_" + side], leg_w, rows=18, cols=12))
        # A rounded shoe-shaped foot pointing forward.
        foot_c = an + np.array([0, -4.2, -3.2])
        part.add(geom.ellipsoid(foot_c, (5.6, 4.4, 9.4), ATLAS["foot_" + side],
                                {"foot_" + side: 1.0}, rows=8, cols=12,
                                shape=lambda th, ph: 1.0 - 0.18 * max(0.0, -math.sin(ph)) ** 3))
    return part


def head_uv(th, ph):
    """The head atlas: the front of the face gets more of the picture, as much across as up."""
    return (0.5 + 0.5 * math.sin(th / 2), 0.5 + ph / 4)


def head_point_px(th_deg, ph_deg, size=256):
    """Where a direction of the head lands in its picture, in pixels."""
    u, v = head_uv(math.radians(th_deg), math.radians(ph_deg))
    return u * size, (1 - v) * size


def head(female):
    """The head (matHead), rigid on the head joint, in the joint's space."""
    def shape(th, ph):
        # A rounder skull, a softer chin and cheeks a little full.
        k = 1.0
        if ph < 0:
            k -= 0.10 * math.sin(-ph) ** 2 * (0.6 + 0.4 * math.cos(th) ** 2)
        k += 0.03 * math.exp(-((ph + 0.35) ** 2) / 0.05) * math.exp(-((abs(th) - 0.7) ** 2) / 0.1)
        return k

    r = HEAD_RADII if not female else (HEAD_RADII[0] * 0.97, HEAD_RADII[1], HEAD_RADII[2] * 0.98)
    part = geom.ellipsoid(HEAD_CENTRE, r, (0, 0, 1, 1), {"head": 1.0}, rows=28, cols=36,
                          shape=shape, uv_map=head_uv)
    # The neck hidden under the chin, skin coloured from the picture's lower edge.
    neck = geom.tube([(0, -10, 0.5), (0, 10, 0.5)], lambda t: 5.0, lambda t: 4.6,
                     (0.45, 0.01, 0.55, 0.03), lambda t: {"head": 1.0}, rows=4, cols=12)
    part.add(neck)
    part.pos = [tuple(np.asarray(p) * HEAD_SCALE) for p in part.pos]
    return part


def shadow():
    part = geom.Part()
    n = 32
    part.pos.append((0.0, 0.3, 0.0))
    part.uv.append((0.5, 0.5))
    part.w.append({})
    for i in range(n + 1):
        a = 2 * math.pi * i / n
        part.pos.append((26 * math.cos(a), 0.3, 15 * math.sin(a) - 2))
        part.uv.append((0.5 + 0.5 * math.cos(a), 0.5 + 0.5 * math.sin(a)))
        part.w.append({})
    for i in range(n):
        a, b = 1 + i, 2 + i
        part.tri.append((0, b, a))
    return part


def to_mesh(name, material, part, skinned, offset=None):
    geom.drop_degenerate(part)
    pos = np.asarray(part.pos, float)
    if offset is not None:
        pos = pos - offset
    nrm = geom.normals(pos, part.tri)
    mesh = dae.Mesh(name, material, pos, nrm, np.asarray(part.uv, float), part.tri)
    if skinned:
        J = np.zeros((len(pos), 4), int)
        W = np.zeros((len(pos), 4), float)
        for i, w in enumerate(part.w):
            items = sorted(w.items(), key=lambda kv: -kv[1])[:4]
            total = sum(v for _, v in items) or 1.0
            for k, (j, v) in enumerate(items):
                J[i, k] = NAMES.index(j)
                W[i, k] = v / total
        mesh.joints, mesh.weights = J, W
    return mesh


def write(path, female):
    mats = [dae.Material("matBody", 0xC98B62), dae.Material("matHead", 0xC98B62),
            dae.Material("matShadow", 0x000000, 0.28)]
    prefix = "woman" if female else "man"
    skinned = [to_mesh(prefix + "_body", "matBody", body(female), True)]
    static = [("head_mesh", "head", to_mesh(prefix + "_head", "matHead", head(female), False)),
              ("shadow", None, to_mesh(prefix + "_shadow", "matShadow", shadow(), False))]
    dae.write_model(path, mats, joints(), skinned, static)
