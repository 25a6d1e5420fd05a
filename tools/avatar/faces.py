"""The face clips of the item library: eyes, noses and mouths, each a clip over the whole head
atlas with one frame per emotion."""

import math

EMOTIONS = ["NORMAL", "HAPPY", "VERY_HAPPY", "ANGRY", "SAD"]
INK = "#2b1d16"
EYES_Y = 124.0
EYES_X = (103.5, 152.5)


def hexc(c):
    return c if isinstance(c, str) else "#%06x" % c


def r2(v):
    return round(v, 2)


def poly(points):
    return [r2(v) for p in points for v in p]


def ellipse_pts(cx, cy, rx, ry, n=32):
    return [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n))
            for i in range(n)]


def frame_span(child, k):
    child["from"] = k + 1
    child["to"] = k + 1
    return child


def symbol(children_per_frame):
    children = [{"shape": {"rect": [0, 0, 256, 256], "fill": {"color": "#000000", "alpha": 0}}}]
    for k, kids in enumerate(children_per_frame):
        for c in kids:
            children.append(frame_span(c, k))
    return {"frames": len(EMOTIONS), "labels": {e: i + 1 for i, e in enumerate(EMOTIONS)},
            "stops": list(range(1, len(EMOTIONS) + 1)), "children": children}


def eye_outline(cx, cy, rx, ry, emotion, inner):
    pts = ellipse_pts(cx, cy, rx, ry)
    out = []
    for x, y in pts:
        t = (x - cx) / rx
        if emotion == "HAPPY":
            yb = cy + ry * 0.3 - ry * 0.55 * (1 - t * t)
            y = min(y, yb)
        elif emotion == "ANGRY":
            y = max(y, cy - ry * 0.25 + ry * 0.55 * t * inner)
        elif emotion == "SAD":
            y = max(y, cy - ry * 0.3 - ry * 0.45 * t * inner)
        out.append((x, y))
    return out


def brow(cx, cy, rx, ry, emotion, inner, thick):
    lift = {"NORMAL": (1.45, 1.45, 0.25), "HAPPY": (1.65, 1.6, 0.35),
            "VERY_HAPPY": (1.75, 1.65, 0.45), "ANGRY": (1.05, 1.7, -0.05),
            "SAD": (1.8, 1.2, 0.1)}[emotion]
    top, bottom = [], []
    for i in range(13):
        t = -1 + 2 * i / 12  # -1 outer .. 1 inner (before flipping by side)
        x = cx + t * rx * 0.95 * inner
        s = (t + 1) / 2
        y = cy - ry * (lift[1] + (lift[0] - lift[1]) * s) - ry * lift[2] * (1 - t * t)
        w = thick * (0.6 + 0.4 * math.sin(math.pi * (0.15 + 0.7 * s)))
        top.append((x, y - w / 2))
        bottom.append((x, y + w / 2))
    return {"shape": {"polygon": poly(top + bottom[::-1]), "fill": INK}}


def eyes(style):
    """style: rx, ry, iris colour, lashes, brow thickness."""
    rx, ry, iris, lashes, thick, iris_k = style
    frames = []
    for e in EMOTIONS:
        kids = []
        for side, cx in enumerate(EYES_X):
            inner = 1 if side == 0 else -1  # the inner corner faces the nose
            name = "eye%d" % side
            if e == "VERY_HAPPY":
                path = "M %s %s Q %s %s %s %s" % (
                    r2(cx - rx * 0.95), r2(EYES_Y + ry * 0.25), r2(cx), r2(EYES_Y - ry * 1.05),
                    r2(cx + rx * 0.95), r2(EYES_Y + ry * 0.25))
                kids.append({"shape": {"path": path, "line": {"width": 3.4, "color": INK}}})
            else:
                outline = poly(eye_outline(cx, EYES_Y, rx, ry, e, inner))
                kids.append({"shape": {"polygon": outline, "fill": "#ffffff",
                                       "line": {"width": 1.8, "color": INK}}})
                kids.append({"name": name + "m", "shape": {"polygon": outline, "fill": "#000000"}})
                look = -1.5 if e == "SAD" else (1.0 if e == "ANGRY" else 0.0)
                ir = rx * iris_k
                kids.append({"mask": name + "m", "children": [
                    {"shape": {"circle": [r2(cx), r2(EYES_Y + 1.5 + look), r2(ir)],
                               "fill": hexc(iris)}},
                    {"shape": {"circle": [r2(cx), r2(EYES_Y + 1.5 + look), r2(ir * 0.52)],
                               "fill": "#120c0a"}},
                    {"shape": {"circle": [r2(cx - ir * 0.35), r2(EYES_Y - ir * 0.35 + look),
                                          r2(ir * 0.3)], "fill": "#ffffff"}},
                    {"shape": {"circle": [r2(cx + ir * 0.3), r2(EYES_Y + ir * 0.35 + look),
                                          r2(ir * 0.13)], "fill": "#ffffff"}},
                ]})
            if lashes:
                ox = cx - inner * rx * 0.9
                oy = EYES_Y - ry * (0.55 if e != "VERY_HAPPY" else 0.1)
                for k in range(3):
                    a = math.radians(200 + 25 * k) if inner > 0 else math.radians(-20 - 25 * k)
                    path = "M %s %s L %s %s" % (r2(ox + inner * k * 2.6), r2(oy + k * 1.5),
                                                r2(ox + inner * k * 2.6 + 6 * math.cos(a)),
                                                r2(oy + k * 1.5 + 6 * math.sin(a) - 1))
                    kids.append({"shape": {"path": path, "line": {"width": 2, "color": INK}}})
            kids.append(brow(cx, EYES_Y, rx, ry, e, inner, thick))
            if e == "SAD":
                tx, ty = cx - inner * rx * 0.55, EYES_Y + ry * 1.35
                kids.append({"shape": {"path": "M %s %s Q %s %s %s %s Q %s %s %s %s Z" % (
                    r2(tx), r2(ty - 6), r2(tx + 4.5), r2(ty + 1), r2(tx), r2(ty + 4),
                    r2(tx - 4.5), r2(ty + 1), r2(tx), r2(ty - 6)),
                    "fill": {"color": "#6fc3ff", "alpha": 0.9}}})
        frames.append(kids)
    return symbol(frames)


def nose(style):
    kind = style
    frames = []
    for e in EMOTIONS:
        kids = []
        if kind == "button":
            kids.append({"shape": {"ellipse": [121, 135, 14, 10],
                                   "fill": {"color": "#000000", "alpha": 0.16}}})
            kids.append({"shape": {"circle": [125.5, 137.5, 2.2],
                                   "fill": {"color": "#ffffff", "alpha": 0.55}}})
        elif kind == "round":
            kids.append({"shape": {"circle": [128, 139, 8],
                                   "fill": {"color": "#000000", "alpha": 0.13}}})
            for dx in (-3.2, 3.2):
                kids.append({"shape": {"ellipse": [128 + dx - 1.6, 141, 3.2, 2.4],
                                       "fill": {"color": "#000000", "alpha": 0.35}}})
            kids.append({"shape": {"circle": [125, 135.5, 2.4],
                                   "fill": {"color": "#ffffff", "alpha": 0.5}}})
        else:
            kids.append({"shape": {"path": "M 127 126 Q 136 139 127 143",
                                   "line": {"width": 2.2, "color": "#000000", "alpha": 0.4}}})
            kids.append({"shape": {"circle": [131, 137, 1.6],
                                   "fill": {"color": "#ffffff", "alpha": 0.5}}})
        if e == "ANGRY":
            for dx in (-5, 5):
                kids.append({"shape": {"path": "M %s 124 L %s 129" % (128 + dx * 1.2, 128 + dx),
                                       "line": {"width": 1.5, "color": "#000000", "alpha": 0.4}}})
        frames.append(kids)
    return symbol(frames)


def mouth(style):
    width, lips, lip_color = style
    cx, cy = 128.0, 158.0
    w = width
    frames = []
    for e in EMOTIONS:
        kids = []
        line = lip_color if lips else INK
        if e in ("NORMAL", "SAD"):
            up = 1 if e == "NORMAL" else -1
            path = "M %s %s Q %s %s %s %s" % (r2(cx - w * 0.5), r2(cy - up * 2), r2(cx),
                                             r2(cy + up * w * 0.32), r2(cx + w * 0.5),
                                             r2(cy - up * 2))
            if lips:
                kids.append({"shape": {"path": path + " Q %s %s %s %s Z" % (
                    r2(cx), r2(cy + up * w * 0.18), r2(cx - w * 0.5), r2(cy - up * 2)),
                    "fill": hexc(lip_color)}})
            kids.append({"shape": {"path": path, "line": {"width": 3.2, "color": hexc(line)}}})
        else:
            if e == "HAPPY":
                ww, depth, top_bend = w * 1.05, w * 0.5, 2.0
            elif e == "VERY_HAPPY":
                ww, depth, top_bend = w * 1.35, w * 0.78, 4.0
            else:
                ww, depth, top_bend = w * 1.05, w * 0.34, -5.0
            pts = []
            for i in range(17):
                t = -1 + 2 * i / 16
                pts.append((cx + t * ww / 2, cy - 3 + top_bend * (1 - t * t) * -0.5 + (abs(t) ** 2) * (3 if e == "ANGRY" else -1)))
            for i in range(16, -1, -1):
                t = -1 + 2 * i / 16
                bottom = depth * (1 - t * t) ** (0.9 if e != "ANGRY" else 0.5)
                y = cy - 3 + bottom
                if e == "ANGRY":
                    y = cy - 1 + bottom + 3 * t * t
                pts.append((cx + t * ww / 2, y))
            shape = poly(pts)
            kids.append({"name": "mm", "shape": {"polygon": shape, "fill": "#000000"}})
            kids.append({"shape": {"polygon": shape, "fill": "#6e1622",
                                   "line": {"width": 2.6 if lips else 2.2,
                                            "color": hexc(line)}}})
            inner = [{"shape": {"rect": [r2(cx - ww), r2(cy - 10), r2(ww * 2),
                                         r2(9 if e != "ANGRY" else 30)], "fill": "#ffffff"}}]
            if e != "ANGRY":
                inner.append({"shape": {"ellipse": [r2(cx - ww * 0.28), r2(cy - 3 + depth * 0.55),
                                                    r2(ww * 0.56), r2(depth * 0.6)],
                                        "fill": "#f2727e"}})
            else:
                inner.append({"shape": {"path": "M %s %s L %s %s" % (
                    r2(cx - ww / 2), r2(cy + 2.5), r2(cx + ww / 2), r2(cy + 2.5)),
                    "line": {"width": 1.2, "color": "#b0a0a0"}}})
            kids.append({"mask": "mm", "children": inner})
            kids.append({"shape": {"polygon": shape, "line": {"width": 2.6 if lips else 2.2,
                                                              "color": hexc(line)}}})
        frames.append(kids)
    return symbol(frames)
