#!/usr/bin/env python3
"""Writes data/symbols/game.json: the clips of the game screen (deterministic output)."""
import json
import os


def rect(x, y, w, h, fill, line=None, r=None):
    item = {"roundRect": [x, y, w, h, r]} if r else {"rect": [x, y, w, h]}
    item["fill"] = fill
    if line:
        item["line"] = line
    return item


def text(name, box, size, color="#ffffff", align="center", bold=False, **more):
    t = {"box": box, "size": size, "color": color, "align": align, "bold": bold}
    t.update(more)
    return {"name": name, "mouseEnabled": False, "text": t}


def framed(name, labels, art, **more):
    """An inline clip with one stopped frame per label, `art(label)` giving its shapes."""
    children = []
    for i, label in enumerate(labels, 1):
        children.append({"name": "art", "from": i, "to": i, "shape": art(label)})
    clip = {"name": name, "labels": {l: i for i, l in enumerate(labels, 1)},
            "stops": list(range(1, len(labels) + 1)), "frames": len(labels),
            "children": children}
    clip.update(more)
    return clip


def button(w, h, colours, size=16, r=12):
    """A button clip: "OUT", "OVER", "DOWN" with a `__label`."""
    out, over, down = colours
    line = {"width": 2, "color": "#ffffff"}
    return {
        "labels": {"OUT": 1, "OVER": 2, "DOWN": 3}, "stops": [1, 2, 3],
        "children": [
            {"name": "bg", "to": 1, "shape": rect(0, 0, w, h, out, line, r)},
            {"name": "bg", "from": 2, "to": 2, "shape": rect(0, 0, w, h, over, line, r)},
            {"name": "bg", "from": 3, "to": 3, "shape": rect(0, 2, w, h - 2, down, line, r)},
            text("__label", [4, (h - size) / 2 - 3, w - 8, size + 8], size, bold=True),
        ]}


# The question column at 800 x 480: right of the track picture (docked 70 from the left edge,
# 166 wide) and left of the countdown, so that none of them hides another. The four choices
# are drawn 1.1 times larger on a phone and must still fit between the two.
COLUMN_X, COLUMN_W = 76, 464
ANSWER_GAP = 8
ANSWER_W = 211
# The four choices end above the players' answer bubbles, which start 199 from the top.
ANSWER_H, ANSWER_ROW = 38, 44


def answer_button():
    """A four-choice button: "OUT", "OVER", "DOWN" and its result frames."""
    w, h = ANSWER_W, ANSWER_H
    looks = [("OUT", "#2c4f9e"), ("OVER", "#3e67c4"), ("DOWN", "#223f80"),
             ("INACTIVE", "#3b3f52"), ("ANSWERED", "#c08a12"), ("CORRECT", "#2f9e44"),
             ("WRONG", "#c0392b")]
    children = []
    for i, (_, fill) in enumerate(looks, 1):
        children.append({"name": "bg", "from": i, "to": i,
                         "shape": rect(0, 0, w, h, fill, {"width": 2, "color": "#ffffff"}, 14)})
    children.append(text("__label", [6, (h - 22) / 2, w - 12, 22], 14, bold=True))
    return {"labels": {l: i for i, (l, _) in enumerate(looks, 1)},
            "stops": list(range(1, len(looks) + 1)), "children": children}


symbols = {}

symbols["mcGameButton"] = button(110, 40, ("#2c4f9e", "#3e67c4", "#223f80"))
symbols["mcAnswerButton"] = answer_button()
symbols["mcBuzzButton"] = {
    "labels": {"OUT": 1, "OVER": 2, "DOWN": 3}, "stops": [1, 2, 3],
    "children": [
        {"name": "bg", "to": 1, "shape": [
            {"circle": [0, 4, 46], "fill": "#6b0f0f"},
            {"circle": [0, 0, 46], "fill": "#d61f1f", "line": {"width": 3, "color": "#ffffff"}},
            {"ellipse": [-30, -38, 60, 30], "fill": {"color": "#ffffff", "alpha": 0.25}}]},
        {"name": "bg", "from": 2, "to": 2, "shape": [
            {"circle": [0, 4, 46], "fill": "#6b0f0f"},
            {"circle": [0, 0, 48], "fill": "#ec3030", "line": {"width": 3, "color": "#ffffff"}},
            {"ellipse": [-30, -40, 60, 30], "fill": {"color": "#ffffff", "alpha": 0.3}}]},
        {"name": "bg", "from": 3, "to": 3, "shape": [
            {"circle": [0, 4, 44], "fill": "#a61515", "line": {"width": 3, "color": "#ffffff"}}]},
        text("__label", [-44, -12, 88, 26], 17, bold=True),
    ]}

# The backgrounds of the four looks, 1024 x 600 around the centre, one frame per lighting:
# "DARK" while waiting, "NORMALE" while a question runs, "LIGHT" at the reveal.
AMBIANCES = ["DARK", "NORMALE", "LIGHT"]


def shade(colour, k):
    """`colour` (#rrggbb) scaled by k (0 black, 1 itself, above 1 towards white)."""
    rgb = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
    if k <= 1:
        rgb = [round(c * k) for c in rgb]
    else:
        rgb = [round(c + (255 - c) * min(1.0, k - 1)) for c in rgb]
    return "#%02x%02x%02x" % tuple(rgb)


def sky(top, bottom, k):
    return {"rect": [-512, -300, 1024, 600],
            "fill": {"linear": [shade(top, k), shade(bottom, k)],
                     "box": [-512, -300, 1024, 600, 90]}}


def glow(cx, cy, rx, ry, colour, alpha):
    return {"ellipse": [cx - rx, cy - ry, 2 * rx, 2 * ry],
            "fill": {"radial": [{"color": colour, "alpha": alpha},
                                {"color": colour, "alpha": 0}],
                     "box": [cx - rx, cy - ry, 2 * rx, 2 * ry]}}


def beam(x_top, x_bottom, spread, colour, alpha, y_top=-300, y_bottom=300):
    """A light beam from a lamp above, fading as it falls."""
    return {"polygon": [x_top - 12, y_top, x_top + 12, y_top, x_bottom + spread, y_bottom,
                        x_bottom - spread, y_bottom],
            "fill": {"linear": [{"color": colour, "alpha": alpha},
                                {"color": colour, "alpha": alpha * 0.1}],
                     "box": [-512, y_top, 1024, y_bottom - y_top, 90]}}


def floor(colour, k, y=150):
    return {"rect": [-512, y, 1024, 300 - y],
            "fill": {"linear": [shade(colour, k * 1.2), shade(colour, k * 0.5)],
                     "box": [-512, y, 1024, 300 - y, 90]}}


def rock_art(level):
    k = [0.45, 0.8, 1.0][level]
    a = [0.10, 0.28, 0.5][level]
    art = [sky("#1a0505", "#4a0f0a", k), floor("#2a1410", k)]
    art += [glow(0, 150, 520, 90, "#ff6a1a", a * 0.9)]
    for xt, xb, c in [(-420, -250, "#ff8a2a"), (-170, -60, "#ffd24a"), (170, 60, "#ffd24a"),
                      (420, 250, "#ff8a2a")]:
        art.append(beam(xt, xb, 110, c, a))
    # The amplifiers at each side of the stage.
    for x in (-500, 392):
        art.append({"rect": [x, 40, 108, 130], "fill": shade("#201614", k + 0.2),
                    "line": {"width": 3, "color": shade("#5a3a30", k)}})
        for y in (70, 130):
            art.append({"circle": [x + 54, y, 22], "fill": shade("#0c0808", 1),
                        "line": {"width": 4, "color": shade("#7a5a48", k)}})
    # The lamps on the truss.
    art.append({"rect": [-512, -300, 1024, 22], "fill": shade("#3a3a3a", k + 0.2)})
    for x in (-420, -170, 170, 420):
        art.append({"circle": [x, -284, 14], "fill": shade("#ffe6a0", 0.6 + k * 0.4)})
    return art


def nightclub_art(level):
    k = [0.4, 0.75, 1.0][level]
    a = [0.12, 0.3, 0.55][level]
    art = [sky("#070322", "#1c0940", k), floor("#120a30", k, 170)]
    # Neon strips across the back wall.
    for i, (y, c) in enumerate([(-220, "#ff2fb4"), (-150, "#2fe6ff"), (-80, "#ff2fb4")]):
        art.append({"rect": [-512, y, 1024, 6],
                    "fill": {"color": c, "alpha": [0.35, 0.6, 0.95][level]}})
        art.append({"rect": [-512, y - 8, 1024, 22], "fill": {"color": c, "alpha": a * 0.4}})
    # Dance-floor tiles.
    for col in range(-8, 8):
        for row, y in enumerate((190, 240)):
            c = ["#ff2fb4", "#2fe6ff", "#9b5cff"][(col + row) % 3]
            art.append({"rect": [col * 64 + 2, y, 60, 46],
                        "fill": {"color": c, "alpha": a * (0.5 + 0.5 * ((col + row) % 2))}})
    art += [glow(-300, -40, 260, 200, "#ff2fb4", a), glow(300, -40, 260, 200, "#2fe6ff", a),
            beam(-250, 120, 90, "#9b5cff", a * 0.8), beam(250, -120, 90, "#2fe6ff", a * 0.8)]
    # The mirror ball.
    art.append({"circle": [0, -240, 34], "fill": {"radial": [shade("#ffffff", k),
                                                             shade("#8a8aa8", k)],
                                                  "box": [-34, -274, 68, 68]}})
    return art


def psyche_art(level):
    k = [0.45, 0.8, 1.0][level]
    a = [0.25, 0.5, 0.8][level]
    art = [sky("#12051e", "#0a1e24", k)]
    colours = ["#ff5ab8", "#ffb13a", "#6cff6a", "#3ad6ff", "#b05aff"]
    for i in range(9, 0, -1):
        r = i * 70
        art.append({"ellipse": [-r * 1.3, -r * 0.8 + 40, r * 2.6, r * 1.6],
                    "fill": {"color": shade(colours[i % 5], k), "alpha": a * 0.22},
                    "line": {"width": 6, "color": shade(colours[(i + 2) % 5], k),
                             "alpha": a * 0.5}})
    art += [glow(0, 40, 360, 220, "#ffffff", a * 0.25), floor("#1a0a2a", k * 0.8, 190)]
    return art


def masters_art(level):
    k = [0.45, 0.8, 1.0][level]
    a = [0.12, 0.3, 0.55][level]
    art = [sky("#05081a", "#161a3a", k)]
    # Golden rays from behind the stage.
    for i in range(-6, 7):
        art.append({"polygon": [0, -60, i * 90 - 22, -300, i * 90 + 22, -300],
                    "fill": {"linear": [{"color": "#ffd778", "alpha": a * 0.7},
                                        {"color": "#ffd778", "alpha": 0}],
                             "box": [-512, -300, 1024, 240, 270]}})
    art += [glow(0, -60, 420, 220, "#ffcf5a", a), floor("#1c1a2c", k, 160),
            {"rect": [-512, 160, 1024, 3], "fill": {"color": "#e8c15a", "alpha": 0.4 + a}}]
    return art


for name, art in [("mcBGRock", rock_art), ("mcBGNightClub", nightclub_art),
                  ("mcBGPsyche", psyche_art), ("mcBGMasters", masters_art)]:
    symbols[name] = {
        "labels": {label: i for i, label in enumerate(AMBIANCES, 1)}, "stops": [1, 2, 3],
        "children": [{"name": "art", "from": i, "to": i, "shape": art(i - 1)}
                     for i in range(1, 4)]}

# Above the masters visualiser: the gilded frame of the stage.
symbols["mcBGOverMasters"] = {"children": [{"name": "art", "mouseEnabled": False, "shape": [
    {"rect": [-512, -300, 1024, 34], "fill": {"linear": ["#0a0c1e", "#2a2440"],
                                              "box": [-512, -300, 1024, 34, 90]}},
    {"rect": [-512, -268, 1024, 4], "fill": "#e8c15a"},
    {"polygon": [-512, -300, -440, -300, -512, -160], "fill": {"color": "#e8c15a", "alpha": 0.5}},
    {"polygon": [512, -300, 440, -300, 512, -160], "fill": {"color": "#e8c15a", "alpha": 0.5}},
    {"rect": [-512, 280, 1024, 20], "fill": "#0a0c1e"},
    {"rect": [-512, 278, 1024, 3], "fill": "#e8c15a"}]}]}

# The desk.
# Every look is light, so that the black pseudos and the local player's dark red one read on it.
desk_bg = framed("bg", ["IDLE", "ACTIVE", "DISABLED", "BUZZED", "CORRECT", "WRONG"], lambda l: [
    rect(-62, -20, 124, 100, {"IDLE": "#b4b9cc", "ACTIVE": "#e9ecf5", "DISABLED": "#8d90a0",
                              "BUZZED": "#ffd24a", "CORRECT": "#5fd37a", "WRONG": "#ff7a6b"}[l],
         {"width": 3, "color": "#1a1238"}, 14)])
buzzer = framed("buzzer", ["UP", "SOFT", "STRONG"], lambda l: [
    {"circle": [0, 0, 10], "fill": {"UP": "#555a70", "SOFT": "#ff9c40", "STRONG": "#ff2a2a"}[l],
     "line": {"width": 2, "color": "#ffffff"}}], y=-20)
# The buzz time is narrow enough to leave the add-buddy control its corner.
time_clip = {"name": "timeClip", "labels": {"CORRECT": 2, "WRONG": 3}, "stops": [1, 2, 3],
             "frames": 3, "children": [
                 {"name": "art", "from": f, "to": f,
                  "shape": rect(-36, 0, 72, 30, fill, None, 8)}
                 for f, fill in [(1, "#1a1238"), (2, "#1f7a36"), (3, "#9e2a1f")]
             ] + [text("txtChrono", [-36, 2, 72, 26], 18, bold=True)], "y": 38}
def bubble(name, x, y, side):
    """A speech bubble, one frame per message type; its tail points to the player."""
    looks = [("NORMAL", "#ffffff", "#1a1238"), ("WRITING", "#e9ecf5", "#1a1238"),
             ("CORRECT", "#d3f9d8", "#2f9e44"), ("WRONG", "#ffe3e3", "#c0392b")]
    tail = {0: [-9, 14, 9, 14, 0, 28], 1: [30, 14, 46, 14, 56, 28],
            -1: [-46, 14, -30, 14, -56, 28]}[side]
    children = []
    for i, (_, fill, line) in enumerate(looks, 1):
        children.append({"name": "art", "from": i, "to": i, "shape": [
            {"polygon": tail, "fill": fill, "line": {"width": 2, "color": line}},
            rect(-56, -20, 112, 36, fill, {"width": 2.5, "color": line}, 12),
            {"polygon": [tail[0] + 1, 14, tail[2] - 1, 14, (tail[0] + tail[2]) / 2, 16],
             "fill": fill}]})
    icon_art = [
        {"name": "art", "from": 2, "to": 2, "shape": [
            {"circle": [cx, 0, 5], "fill": "#1a1238"} for cx in (-16, 0, 16)]},
        {"name": "art", "from": 3, "to": 3, "shape": [
            {"circle": [0, 0, 13], "fill": "#2f9e44"},
            {"polygon": [-7, 0, -2, 6, 8, -6, 5, -8, -2, 2, -4, -2], "fill": "#ffffff"}]},
    ]
    children.append({"name": "icon", "labels": {t: i for i, (t, _, _) in enumerate(looks, 1)},
                     "stops": [1, 2, 3, 4], "frames": 4, "y": -2, "children": icon_art})
    children.append(text("txtLabel", [-53, -18, 106, 32], 16, "#1a1238", bold=True,
                         multiline=True, wordWrap=True))
    return {"name": name, "x": x, "y": y, "visible": False,
            "labels": {t: i for i, (t, _, _) in enumerate(looks, 1)}, "stops": [1, 2, 3, 4],
            "frames": 4, "children": children}


def emotion(name, colour, face):
    """A small face that pops beside the bubble."""
    mouth = {"angry": {"polygon": [-8, 9, 8, 9, 6, 5, -6, 5], "fill": "#1a1238"},
             "happy": {"polygon": [-9, 3, 9, 3, 5, 10, -5, 10], "fill": "#1a1238"},
             "clap": {"polygon": [-9, 3, 9, 3, 5, 10, -5, 10], "fill": "#1a1238"},
             "shame": {"ellipse": [-4, 4, 8, 6], "fill": "#1a1238"}}[face]
    brows = [{"polygon": [-11, -9, -3, -5, -3, -3, -11, -7], "fill": "#1a1238"},
             {"polygon": [11, -9, 3, -5, 3, -3, 11, -7], "fill": "#1a1238"}] \
        if face == "angry" else []
    art = [{"circle": [0, 0, 17], "fill": colour, "line": {"width": 2, "color": "#ffffff"}},
           {"circle": [-6, -3, 2.5], "fill": "#1a1238"}, {"circle": [6, -3, 2.5], "fill": "#1a1238"},
           mouth] + brows
    if face == "clap":
        art += [{"ellipse": [-30, -4, 12, 18], "fill": "#ffe0b3"},
                {"ellipse": [18, -4, 12, 18], "fill": "#ffe0b3"}]
    if face == "shame":
        art += [{"ellipse": [-14, 2, 7, 4], "fill": "#e64980"},
                {"ellipse": [7, 2, 7, 4], "fill": "#e64980"}]
    return {"name": name, "visible": False, "x": 50, "y": -206, "children": [
        {"name": "art", "shape": art}]}


def star(cx, cy, r1, r2, n=8, rot=0.0):
    import math
    pts = []
    for i in range(2 * n):
        r = r1 if i % 2 == 0 else r2
        a = math.pi * i / n + rot
        pts += [round(cx + r * math.cos(a), 2), round(cy + r * math.sin(a), 2)]
    return pts


point_looks = [("FLASH", "FLASH!", "#ffd43b"), ("FAST", "FAST!", "#74c0fc"),
               ("PLUS1", "+1", "#69db7c"), ("PLUS2", "+2", "#69db7c"), ("PLUS3", "+3", "#69db7c"),
               ("MOINS1", "-1", "#ff8787"), ("MOINS2", "-2", "#ff8787"),
               ("MOINS3", "-3", "#ff8787")]
points_children = []
for i, (_, caption, colour) in enumerate(point_looks, 1):
    points_children.append({"name": "art", "from": i, "to": i, "shape": [
        {"polygon": star(0, 0, 46, 32, 10), "fill": colour,
         "line": {"width": 3, "color": "#1a1238"}}]})
    points_children.append(dict(text("txtValue", [-46, -20, 92, 36], 28 if len(caption) < 4 else 17,
                                     "#1a1238", bold=True, text=caption), **{"from": i, "to": i}))
points_children.append(text("txtCombo", [-70, 30, 140, 24], 15, "#ffffff", bold=True,
                            ))
points_children[-1]["filters"] = [{"type": "glow", "color": "#1a1238", "blur": 4,
                                   "strength": 6}]
points_anim = {"name": "pointsAnim", "visible": False, "y": -150,
               "labels": {l: i for i, (l, _, _) in enumerate(point_looks, 1)},
               "stops": list(range(1, len(point_looks) + 1)), "frames": len(point_looks),
               "children": points_children}
anim_punch = {"name": "animPunch", "visible": False, "y": -120, "children": [
    {"name": "hit", "x": 30, "children": [
        {"name": "art", "shape": {"polygon": star(0, 0, 40, 16, 9), "fill": "#ffd43b",
                                  "line": {"width": 2, "color": "#e8590c"}}}]},
    {"name": "punch", "children": [
        {"name": "art", "shape": [
            rect(-60, -12, 34, 24, "#c92a2a", None, 6),
            {"ellipse": [-30, -22, 46, 44], "fill": "#e03131",
             "line": {"width": 3, "color": "#7a1010"}},
            {"ellipse": [-18, -14, 18, 10], "fill": {"color": "#ffffff", "alpha": 0.4}}]}]}]}
electro_frames = 6
anim_electro = {"name": "animElectro", "visible": False, "y": -120, "frames": electro_frames,
                "children": [
                    {"name": "art", "from": f, "to": f, "shape": [
                        {"polygon": [x0 + dx for dx in (0,)] and
                         [x0, -70, x0 + 14, -20, x0 - 4, -16, x0 + 10, 40, x0 - 12, -8,
                          x0 + 4, -12, x0 - 8, -70],
                         "fill": "#fff3bf" if f % 2 else "#74c0fc",
                         "line": {"width": 2, "color": "#1c7ed6"}}
                        for x0 in (-40 + 6 * f, 10 - 4 * f, 40 - 3 * f)]}
                    for f in range(1, electro_frames + 1)]}
lightyear = {"name": "lightyear", "visible": False, "y": -110, "frames": 6, "children": [
    {"name": "art", "from": f, "to": f, "shape": [
        {"ellipse": [-20 - 10 * f, -40 - 8 * f, 40 + 20 * f, 80 + 16 * f],
         "fill": {"color": "#ff6b6b", "alpha": round(0.5 - 0.07 * f, 2)}},
        {"polygon": star(0, 0, 20 + 6 * f, 8 + 3 * f, 7, f * 0.3), "fill": {
            "color": "#ffe066", "alpha": round(0.9 - 0.12 * f, 2)}}]}
    for f in range(1, 7)]}


symbols["mcPupitreView"] = {
    "labels": {"PC": 1, "MOBILE": 2}, "stops": [1, 2], "frames": 2,
    "children": [
        {"name": "light", "shape": rect(-63, -26, 126, 110, {"color": "#fff3a0", "alpha": 0.55},
                                        None, 20)},
        {"name": "player_container", "children": []},
        desk_bg,
        buzzer,
        text("txtPseudo", [-56, -6, 112, 24], 16, "#000000", bold=True),
        text("txtScore", [-56, 36, 112, 32], 24, "#1a1238", bold=True),
        time_clip,
        {"name": "clipLevel", "x": -48, "y": -20, "children": [
            {"name": "art", "shape": {"circle": [0, 0, 13], "fill": "#2c4f9e",
                                      "line": {"width": 2, "color": "#ffffff"}}},
            text("txtLevel", [-13, -9, 26, 20], 12, bold=True)]},
        {"name": "clipFlag", "x": 34, "y": -28, "children": [
            {"name": "flag", "labels": {"XX": 1, "FR": 2, "GB": 3, "US": 4}, "stops": [1, 2, 3, 4],
             "frames": 4, "children": [
                 {"name": "art", "from": 2, "to": 2, "shape": [
                     rect(0, 0, 8, 14, "#1f4fbf"), rect(8, 0, 8, 14, "#ffffff"),
                     rect(16, 0, 8, 14, "#d62828")]},
                 {"name": "art", "from": 3, "to": 3, "shape": [
                     rect(0, 0, 24, 14, "#1f3f8f"), rect(0, 5, 24, 4, "#ffffff"),
                     rect(10, 0, 4, 14, "#ffffff"), rect(0, 6, 24, 2, "#d62828")]},
                 {"name": "art", "from": 4, "to": 4, "shape": [
                     rect(0, 0, 24, 14, "#ffffff"), rect(0, 0, 24, 2, "#d62828"),
                     rect(0, 4, 24, 2, "#d62828"), rect(0, 8, 24, 2, "#d62828"),
                     rect(0, 12, 24, 2, "#d62828"), rect(0, 0, 10, 8, "#1f3f8f")]}]}]},
        # A small phone in the free corner between the pseudo and the buzz time.
        {"name": "mobile", "x": -56, "y": 21, "shape": [
            rect(0, 0, 10, 15, "#1a1238", None, 2), rect(2, 2, 6, 9, "#9fb3ff"),
            {"circle": [5, 13, 1], "fill": "#9fb3ff"}]},
        {"name": "clipMaster", "x": -56, "y": 54, "shape": {
            "polygon": [0, 12, 3, 0, 8, 7, 12, 0, 16, 7, 21, 0, 24, 12], "fill": "#f5c518"}},
        {"name": "clipBuddy", "x": 38, "y": 54, "labels": {"OUT": 1, "OVER": 2, "DOWN": 3},
         "stops": [1, 2, 3], "frames": 3, "children": [
             {"name": "btnAddBuddy", "frames": 2, "stops": [1, 2], "children": [
                 {"name": "art", "from": 1, "to": 1, "shape": [
                     {"circle": [9, 9, 9], "fill": "#2f9e44"},
                     rect(4, 8, 10, 2, "#ffffff"), rect(8, 4, 2, 10, "#ffffff")]},
                 {"name": "art", "from": 2, "to": 2, "shape": [
                     {"circle": [9, 9, 9], "fill": "#8d90a0"}]}]}]},
        points_anim,
        anim_punch,
        anim_electro,
        lightyear,
    ] + [emotion(n, colour, face) for n, colour, face in [
        ("emotAngry", "#e03131", "angry"), ("emotHappy", "#f5c518", "happy"),
        ("emotClap", "#4dabf7", "clap"), ("emotShame", "#f783ac", "shame")]]}
# The desk stands on its origin, so that a row of desks docked at the screen's bottom edge shows
# whole; the avatar view is lifted in code to stand behind the desk's top edge.
DESK_LIFT = 88
for child in symbols["mcPupitreView"]["children"]:
    if "text" in child:
        child["text"]["box"][1] -= DESK_LIFT
    elif child["name"] != "player_container":
        child["y"] = child.get("y", 0) - DESK_LIFT
# The bubbles clear the avatar's head at every desk scale: their tails end just above it.
desk_children = symbols["mcPupitreView"]["children"]
first_emotion = next(i for i, c in enumerate(desk_children) if c["name"].startswith("emot"))
desk_children[first_emotion:first_emotion] = [
    bubble("bubble_default", 0, -278, 0), bubble("bubble_left", -56, -262, 1),
    bubble("bubble_right", 56, -262, -1)]

# The avatar view: the holder stands at x 0, y 75; the art grows upwards from its origin.
symbols["mcPlayerView"] = {"children": [
    {"name": "container_avatar", "x": 0, "y": 75, "children": []},
    dict(text("txtProgress", [-40, -20, 80, 20], 12, "#ffffff"), visible=False),
]}

# The picture a desk shows for a player without a picture of their own.
symbols["mcAvatarDefault"] = {"children": [
    {"name": "art", "shape": [
        {"ellipse": [-56, -14, 112, 130], "fill": {"linear": ["#5c7cfa", "#364fc7"],
                                                    "box": [-56, -14, 112, 130, 90]},
         "line": {"width": 3, "color": "#1a1238"}},
        {"circle": [0, -50, 40], "fill": {"linear": ["#ffe0c2", "#f4b183"],
                                          "box": [-40, -90, 80, 80, 90]},
         "line": {"width": 3, "color": "#1a1238"}},
        {"ellipse": [-42, -98, 84, 40], "fill": "#5c3d2e"},
        {"circle": [-14, -52, 5], "fill": "#1a1238"}, {"circle": [14, -52, 5], "fill": "#1a1238"},
        {"polygon": [-13, -34, 13, -34, 7, -26, -7, -26], "fill": "#c2255c"}]}]}

# The frame around a player's own picture.
symbols["mcAvatarFrame"] = {"children": [
    {"name": "art", "shape": [
        {"ellipse": [-56, -14, 112, 130], "fill": "#364fc7",
         "line": {"width": 3, "color": "#1a1238"}},
        rect(-46, -100, 92, 92, "#ffffff", {"width": 3, "color": "#1a1238"}, 14)]},
    {"name": "container_pic", "x": 0, "y": -54, "children": []},
]}

# The duel's energy bars, one per lower corner; the mask's vertical scale is the energy left.
def energy_bar(name, colour):
    # Drawn large: the bars show at 0.6 on a small screen, and the number must stay legible.
    return {"name": name, "children": [
        {"name": "frame", "shape": [
            rect(-32, -246, 64, 254, {"color": "#1a1238", "alpha": 0.85},
                 {"width": 3, "color": "#ffffff"}, 14)]},
        {"name": "energy", "y": -4, "mask": "the_mask", "shape": [
            rect(-24, -200, 48, 200, {"linear": ["#ffe066", colour],
                                      "box": [-24, -200, 48, 200, 90]})]},
        {"name": "the_mask", "y": -4, "shape": rect(-24, -200, 48, 200, "#ffffff")},
        text("txtScore", [-32, -244, 64, 38], 28, bold=True),
    ]}


symbols["mcFightBar"] = {"children": [energy_bar("bar1", "#e03131"),
                                      energy_bar("bar2", "#1c7ed6")]}

# The countdown: seconds left over a sweep of twelve frames.
sweep = []
for f in range(1, 13):
    import math
    a = 2 * math.pi * f / 12
    pts = [0, 0]
    steps = max(2, f * 3)
    for s in range(steps + 1):
        t = a * s / steps - math.pi / 2
        pts += [round(34 * math.cos(t), 2), round(34 * math.sin(t), 2)]
    sweep.append({"name": "art", "from": f, "to": f,
                  "shape": {"polygon": pts, "fill": {"color": "#ffd24a", "alpha": 0.9}}})
symbols["mcChronoView"] = {"children": [
    {"name": "ring", "shape": {"circle": [0, 0, 38], "fill": "#1a1238",
                               "line": {"width": 3, "color": "#ffffff"}}},
    {"name": "clipMask", "frames": 12, "stops": list(range(1, 13)), "children": sweep},
    {"name": "face", "shape": {"circle": [0, 0, 24], "fill": "#1a1238"}},
    text("txtTimer", [-24, -15, 48, 30], 22, bold=True),
]}

# The message banner, one frame per type.
types = [("NORMAL", "#2c4f9e"), ("ERROR", "#c0392b"), ("BOTTOM", "#2c4f9e"), ("GOAL", "#c08a12"),
         ("DEBUG", "#444444"), ("QUALIF", "#2f9e44")]
symbols["mcGameMessager"] = {
    "labels": {t: i for i, (t, _) in enumerate(types, 1)}, "stops": list(range(1, len(types) + 1)),
    "frames": len(types),
    "children": [
        {"name": "art", "from": i, "to": i,
         "shape": rect(-COLUMN_W / 2, -32, COLUMN_W, 64, {"color": c, "alpha": 0.92},
                       {"width": 2, "color": "#ffffff"}, 16)}
        for i, (_, c) in enumerate(types, 1)
    ] + [
        {"name": "container_badge", "from": 4, "to": 4, "x": -COLUMN_W / 2 + 10, "y": -20,
         "children": []},
        text("txtMessages", [-COLUMN_W / 2 + 10, -28, COLUMN_W - 20, 56], 18, bold=True,
             multiline=True, wordWrap=True, html=True),
    ]}

# The typed answer.
cash_frames = [("NORMAL", "#ffffff"), ("ANSWERED", "#ffe9a8"), ("CORRECT", "#c8f5d2"),
               ("WRONG", "#ffd0ca")]
cash_children = [
    {"name": "art", "from": i, "to": i,
     "shape": rect(-230, 0, 460, 44, "#1a1238", {"width": 2, "color": "#ffffff"}, 12)}
    for i in range(1, 5)
] + [
    {"name": "field", "from": i, "to": i, "shape": rect(-222, 6, 340, 32, c, None, 8)}
    for i, (_, c) in enumerate(cash_frames, 1)
] + [
    {"name": "focusShape", "shape": rect(-222, 6, 340, 32, {"color": "#ffffff", "alpha": 0})},
    {"name": "txtInput", "text": {"box": [-216, 10, 330, 26], "size": 17, "color": "#1a1238",
                                  "align": "left", "input": True, "maxChars": 45}},
    {"name": "btnSend", "symbol": "mcGameButton", "x": 124, "y": 4, "scaleY": 0.9},
    {"name": "btnShare", "symbol": "mcGameButton", "x": 240, "y": 4, "visible": False},
    # The time left to answer: a bar along the box's foot that shrinks from its left end, and
    # under the box what happens when it runs out.
    {"name": "timeGauge", "x": -222, "y": 40, "mouseEnabled": False,
     "children": [{"name": "bar", "shape": rect(0, 0, 444, 3, "#ffd24a")}]},
    text("txtTime", [-230, 47, 460, 20], 14, "#ffffff", bold=True),
]
cash = {"labels": {l: i for i, (l, _) in enumerate(cash_frames, 1)},
        "stops": [1, 2, 3, 4], "frames": 4, "children": cash_children}
symbols["mcCashAnswerBox"] = cash
symbols["mcCashAnswerBoxMobile"] = cash

symbols["mcSquareAnswerBox"] = {"children": [
    {"name": "btnAnswer%d" % i, "symbol": "mcAnswerButton",
     "x": -(ANSWER_W + ANSWER_GAP / 2) + (i % 2) * (ANSWER_W + ANSWER_GAP), "y": (i // 2) * ANSWER_ROW}
    for i in range(4)
]}

# The question box.
announce = {
    "name": "clipAnnounce", "labels": {"BIG": 1, "SMALL": 2}, "stops": [1, 2], "frames": 2,
    "children": [
        {"name": "art", "from": 1, "to": 1,
         "shape": rect(-COLUMN_W / 2, -8, COLUMN_W, 72, {"color": "#1a1238", "alpha": 0.9},
                       {"width": 2, "color": "#ffd24a"}, 18)},
        {"name": "art", "from": 2, "to": 2,
         "shape": rect(-210, -8, 420, 44, {"color": "#1a1238", "alpha": 0.9},
                       {"width": 2, "color": "#ffd24a"}, 14)},
        {"name": "icon", "x": -220, "y": 6, "frames": 3, "stops": [1, 2, 3], "children": [
            {"name": "art", "from": f, "to": f, "shape": {"circle": [14, 14, 14], "fill": c}}
            for f, c in [(1, "#e64980"), (2, "#4dabf7"), (3, "#4dabf7")]]},
        {"name": "txtQuestType", "mouseEnabled": False, "from": 1, "to": 1, "text": {
            "box": [-190, -2, 420, 40], "size": 26, "color": "#ffffff", "align": "center",
            "bold": True, "html": True}},
        {"name": "txtCounter", "mouseEnabled": False, "from": 1, "to": 1, "text": {
            "box": [-190, 34, 420, 26], "size": 16, "color": "#ffd24a", "align": "center",
            "html": True}},
        {"name": "txtQuestType", "mouseEnabled": False, "from": 2, "to": 2, "text": {
            "box": [-180, 0, 250, 28], "size": 17, "color": "#ffffff", "align": "left",
            "bold": True, "html": True}},
        {"name": "txtCounter", "mouseEnabled": False, "from": 2, "to": 2, "text": {
            "box": [70, 2, 130, 26], "size": 15, "color": "#ffd24a", "align": "right",
            "html": True}},
    ]}
box_children = [
    announce,
    {"name": "container_answer", "y": 48, "children": []},
    {"name": "btnBuzz", "symbol": "mcBuzzButton", "y": 120},
    {"name": "tuto", "x": 60, "y": 110, "visible": False, "children": [
        {"name": "art", "shape": rect(0, 0, 200, 60, "#ffffff", {"width": 2, "color": "#1a1238"},
                                      12)},
        text("tf", [6, 6, 188, 48], 14, "#1a1238", multiline=True, wordWrap=True, html=True)]},
]
symbols["mcQuestionBox"] = {"labels": {"PC": 1, "MOBILE": 2}, "stops": [1, 2], "frames": 2,
                            "children": box_children}

# Particle art: the star of the bursts and the tear drop (its head leads along +x).
def star_points(outer, inner, n=5):
    import math
    pts = []
    for i in range(2 * n):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / n
        pts += [round(r * math.cos(a), 3), round(r * math.sin(a), 3)]
    return pts


symbols["SimpleStar"] = {"children": [{"name": "art", "shape": [
    {"polygon": star_points(9.5, 4.2), "fill": "#ffd84a",
     "line": {"width": 1, "color": "#fff7c8"}}]}]}
symbols["Tear"] = {"children": [{"name": "art", "shape": [
    {"polygon": [2, -7, -18, 0, 2, 7], "fill": {"color": "#9fdcff", "alpha": 0.9}},
    {"circle": [5, 0, 8], "fill": {"color": "#9fdcff", "alpha": 0.9}},
    {"circle": [7, -2.5, 2.4], "fill": "#ffffff"}]}]}

# The night-club wall: ten columns of tiles with four looks, each shown up to its mask.
NC_TILES, NC_TILE_W, NC_TILE_H, NC_GAP = 8, 34, 40, 6
nc_looks = ["#ff2fa0", "#2fd0ff", "#b04bff", "#ffe14b"]
nc_tile = {"labels": {}, "stops": [1, 2, 3, 4], "frames": 4, "children": [
    {"name": "art", "from": f, "to": f,
     "shape": rect(-NC_TILE_W / 2, -NC_TILE_H, NC_TILE_W, NC_TILE_H, c, None, 3)}
    for f, c in enumerate(nc_looks, 1)]}
symbols["mcEqualizerNCTile"] = nc_tile
nc_height = NC_TILES * (NC_TILE_H + NC_GAP)
# The wall stands on the floor line of the tilted clip, so that it rises in front of the viewer.
NC_BASE = 150
nc_columns = []
for k in range(10):
    col = [{"name": "tile%d" % t, "symbol": "mcEqualizerNCTile", "y": NC_BASE - t * (NC_TILE_H + NC_GAP),
            "mask": "theMask"} for t in range(NC_TILES)]
    col.append({"name": "theMask", "y": NC_BASE, "shape": rect(-NC_TILE_W, -nc_height,
                                                            2 * NC_TILE_W, nc_height, "#ffffff")})
    nc_columns.append({"name": "f%d" % k, "x": (k - 4.5) * (NC_TILE_W + 8), "children": col})
symbols["mcEqualizerNC"] = {"children": nc_columns}

# The end-of-game panel: its title, four gauges, the token counter, the quote and the button;
# the origin is the middle of its top edge, and the game's track previews go below it.
GAUGE_FRAMES = 21
GAUGE_HEIGHT = 60
def gauge(name, colour):
    children = []
    for f in range(2, GAUGE_FRAMES + 1):
        h = round(GAUGE_HEIGHT * (f - 1) / (GAUGE_FRAMES - 1), 2)
        children.append({"name": "art", "from": f, "to": f,
                         "shape": rect(-12, GAUGE_HEIGHT / 2 - h, 24, h, colour, None, 4)})
    return {"name": name, "frames": GAUGE_FRAMES, "stops": list(range(1, GAUGE_FRAMES + 1)),
            "labels": {}, "children": children}
picto_looks = [("ANSWERS", "#5fd37a"), ("VELTO", "#ffd24a"), ("VICTORIES", "#ff7a6b"),
               ("XP", "#7ab8ff")]
# Compact enough that the replay button, 50 units higher on a device, stays below the gauges.
def stat_clip(name, x):
    return {"name": name, "x": x, "y": 44, "children": [
        {"name": "frame", "shape": rect(-56, 0, 112, 130, {"color": "#0b0820", "alpha": 0.45},
                                        None, 12)},
        text("txtTitle", [-54, 4, 108, 20], 13, bold=True),
        {"name": "picto", "x": 0, "y": 36, "labels": {l: i for i, (l, _) in
                                                      enumerate(picto_looks, 1)},
         "stops": [1, 2, 3, 4], "frames": 4, "children": [
             {"name": "art", "from": i, "to": i, "shape": [
                 {"circle": [0, 0, 12], "fill": c, "line": {"width": 2, "color": "#ffffff"}}]}
             for i, (_, c) in enumerate(picto_looks, 1)]},
        {"name": "light", "y": 84, "shape": [glow(0, 0, 30, 44, "#fff3a0", 0.8)]},
        {"name": "track", "y": 84, "shape": rect(-14, -32, 28, 64, "#1a1238",
                                                 {"width": 2, "color": "#ffffff"}, 6)},
        dict(gauge("blueGauge", "#3e67c4"), y=84),
        dict(gauge("redGauge", "#ff5a4a"), y=84),
        text("txtCounter", [-60, 114, 120, 18], 11, bold=True),
    ]}
symbols["mcEndStatBuzzer"] = {"frames": 20, "stops": [17], "labels": {}, "children": [
    {"name": "back", "shape": [{"circle": [0, 0, 17], "fill": {"color": "#ffffff",
                                                             "alpha": 0.5}}]},
    {"name": "art", "shape": [{"circle": [0, 0, 13], "fill": "#ffd24a",
                               "line": {"width": 2, "color": "#b07a00"}},
                              {"circle": [0, 0, 5], "fill": "#ff2a2a"}]}]}
symbols["mcEndGamePanel"] = {"children": [
    # Short enough that the track previews docked at the screen's bottom leave it whole; opaque,
    # so that no answer box, bubble or desk of the game below shows through the results.
    {"name": "bg", "shape": rect(-270, 0, 540, 266, "#1b1450",
                                 {"width": 3, "color": "#b9a4ff"}, 18)},
    text("txtTitle", [-250, 12, 500, 36], 24, bold=True, html=True),
    stat_clip("clipStat1", -183), stat_clip("clipStat2", -61), stat_clip("clipStat3", 61),
    stat_clip("clipStat4", 183),
    {"name": "clipBuzzer", "x": 232, "y": 30, "frames": 20, "stops": [1, 20], "labels": {},
     "children": [
         {"name": "art", "shape": [{"circle": [0, 0, 16], "fill": "#ffd24a",
                                    "line": {"width": 2, "color": "#ffffff"}},
                                   {"circle": [0, 0, 6], "fill": "#ff2a2a"}]},
         # Beside the token rather than under it, clear of the last gauge's title.
         {"name": "clipCount", "x": -40, "y": -10, "children": [
             text("tf", [-30, 0, 60, 20], 14, bold=True)]}]},
    {"name": "btnReplay", "symbol": "mcGameButton", "x": -55, "y": 226},
    {"name": "clipQuote", "x": 275, "y": 35, "children": [
        {"name": "bubble", "shape": rect(0, 0, 120, 80, "#ffffff",
                                         {"width": 2, "color": "#1a1238"}, 12)},
        text("tf", [6, 6, 108, 68], 12, "#1a1238", multiline=True, wordWrap=True)]},
    {"name": "container_previews", "y": 276, "children": []},
]}

# The level-up animation: a timeline over a 1024 x 600 stage, origin at its top left.
symbols["mcAnimLevelup"] = {"frames": 100, "stops": [1], "labels": {}, "children": [
    {"name": "dim", "shape": rect(0, 0, 1024, 600, {"color": "#000000", "alpha": 0.55})},
    {"name": "rays", "shape": [{"ellipse": [262, 120, 500, 300],
                                "fill": {"color": "#ffd24a", "alpha": 0.25}}]},
    {"name": "clipLevel", "x": 512, "y": 250, "children": [
        {"name": "clipOldLevel", "x": -110, "children": [
            {"name": "disc", "shape": [{"circle": [0, 0, 46], "fill": "#3b3f52",
                                        "line": {"width": 3, "color": "#ffffff"}}]},
            text("__label", [-46, -22, 92, 44], 34, bold=True)]},
        {"name": "arrow", "shape": [{"polygon": [-30, -14, 18, -14, 18, -28, 46, 0, 18, 28,
                                                 18, 14, -30, 14], "fill": "#ffffff"}]},
        {"name": "clipNewLevel", "x": 130, "children": [
            {"name": "disc", "shape": [{"circle": [0, 0, 60], "fill": "#ffb400",
                                        "line": {"width": 4, "color": "#ffffff"}}]},
            text("__label", [-60, -28, 120, 56], 44, bold=True)]}]},
    {"name": "clipTxt", "x": 512, "y": 360, "children": [
        text("txtLabel", [-300, 0, 600, 40], 28, bold=True, html=True),
        text("txtName", [-300, 44, 600, 34], 22, "#ffd24a", html=True)]},
]}

# The screen's layers, bottom first; the origin is the screen's centre. The screen docks the
# upper and lower layers against the screen's edges; a layer whose content comes and goes has
# a hidden "zone" that it is measured by, so that it always lands in the same place.
def zone(x, y, w, h):
    return {"name": "zone", "visible": False, "mouseEnabled": False,
            "shape": rect(x, y, w, h, "#ffffff")}


# Where the countdown's centre sits: at the right edge, clear of the column.
CHRONO_X = 356
layers = [("container_bg", 0, 0, []), ("container_pupitres", 0, 270, []),
          # The question box's top edge lies 10 below its docking line, under the chat box.
          ("container_questionbox", COLUMN_X, -172, [zone(-COLUMN_W / 2, -18, COLUMN_W, 10)]),
          ("container_chrono", CHRONO_X, -120, []),
          ("container_messager_top", COLUMN_X, -128, [zone(-COLUMN_W / 2, -32, COLUMN_W, 64)]),
          ("container_messager_bottom", 0, 148, [zone(-COLUMN_W / 2, -32, COLUMN_W, 64)]),
          ("container_chatbox", -395, -240, []), ("container_masterboard", 0, 240, []),
          ("container_fightbars", 0, 0, []), ("container_jingles", 0, 0, []),
          ("container_panel", 0, 0, []), ("container_pics", 0, 0, [])]
view_children = [{"name": n, "x": x, "y": y, "children": c} for n, x, y, c in layers]
# The debug tools' phase buttons, left of and above the clip's origin (docked bottom right).
symbols["mcDebugButton"] = button(76, 24, ("#5a2c7a", "#7a3ea4", "#3e1f56"), size=11, r=8)
view_children.append({"name": "clipDebug", "x": 390, "y": 230, "children": [
    {"name": "btnPhase%d" % i, "symbol": "mcDebugButton", "x": (i - 4) * 82, "y": -24}
    for i in (1, 2, 3)]})
symbols["mcGameView"] = {"children": view_children}

# A track's picture: a framed card, "artist" round-cornered in pink, "album" a gold record
# sleeve with a disc badge; the 160 x 160 picture is centred on `container_pic`. Docked by its
# top-left corner 70 from the screen's edges, it stays left of the question column.
# The card is drawn at TRACK_SCALE, so that it ends above the answer bubbles of the left desks.
TRACK_SCALE = 0.78


def track_card(label):
    k = TRACK_SCALE
    if label == "artist":
        return [rect(-82 * k, -82 * k, 164 * k, 164 * k, "#ff5ab8",
                     {"width": 2, "color": "#ffffff"}, 14),
                rect(-80 * k, -80 * k, 160 * k, 160 * k, "#1a1238", None, 12)]
    return [rect(-82 * k, -82 * k, 164 * k, 164 * k, "#ffd24a", {"width": 2, "color": "#ffffff"}),
            rect(-80 * k, -80 * k, 160 * k, 160 * k, "#1a1238")]


symbols["mcTrackAlbum"] = {
    "labels": {"artist": 1, "album": 2}, "stops": [1, 2],
    "children": [{"name": "card", "from": i, "to": i, "shape": track_card(l)}
                 for i, l in enumerate(["artist", "album"], 1)]
    + [{"name": "container_pic", "scale": TRACK_SCALE, "children": []},
       {"name": "disc", "from": 2, "to": 2, "mouseEnabled": False, "shape": [
           {"circle": [50, 50, 12], "fill": "#111111", "line": {"width": 2, "color": "#ffd24a"}},
           {"circle": [50, 50, 4], "fill": "#ffd24a"}]}]}

# The round jingles: a 1024 x 600 frame (top-left origin) whose band opens, whose light sweeps
# across it and whose title holds, 75 frames at the nominal 30 frames a second.
JINGLE_FRAMES = 75


def jingle_band(colour, height=176):
    top, bottom = 300 - height / 2, 300 + height / 2
    parts = []
    for f in range(1, 9):
        h = height * f / 8
        parts.append({"name": "band", "from": f, "to": f,
                      "shape": rect(0, 300 - h / 2, 1024, h, {"color": colour, "alpha": 1})})
    parts.append({"name": "band", "from": 9, "to": JINGLE_FRAMES - 6,
                  "shape": rect(0, top, 1024, height, {"color": colour, "alpha": 1},
                                {"width": 3, "color": "#ffd24a"})})
    for k, f in enumerate(range(JINGLE_FRAMES - 5, JINGLE_FRAMES + 1)):
        h = height * (6 - k - 1) / 6
        parts.append({"name": "band", "from": f, "to": f,
                      "shape": rect(0, 300 - h / 2, 1024, max(h, 4), {"color": colour,
                                                                    "alpha": 1})})
    for f in range(9, JINGLE_FRAMES - 6):
        x = -200 + (f - 9) * 24
        parts.append({"name": "shine", "from": f, "to": f, "shape": {
            "polygon": [x, top, x + 60, top, x + 10, bottom, x - 50, bottom],
            "fill": {"color": "#ffffff", "alpha": 0.18}}})
    return parts


def round_title(texts):
    labels = [lang for lang, _ in texts]
    # Present on every frame: the jingle sets its language frame when it is built.
    return {"name": "txtM1", "x": 0, "y": 250,
            "labels": {l: i for i, l in enumerate(labels, 1)}, "stops": list(range(1, 3)),
            "frames": len(labels), "children": [
                dict(text("title", [0, 0, 1024, 100], 64, "#ffd24a", bold=True, text=t),
                     **{"from": i, "to": i})
                for i, (_, t) in enumerate(texts, 1)]}


for n, colour in ((1, "#2c4f9e"), (2, "#7a2c9e")):
    symbols["mcJingleM%d" % n] = {"frames": JINGLE_FRAMES, "children": jingle_band(colour) + [
        round_title([("en", "ROUND %d" % n), ("fr", "MANCHE %d" % n)])]}


def finalist(i, x, align):
    """The bar, statistics and avatar holder of finalist i, its inner edge at x."""
    w = 400
    left = x - w if align == "right" else x
    # The avatar stands at the bar's outer end, over it, away from the pseudo and statistics
    # that keep to the inner end.
    avatar_x = left + 130 if align == "right" else left + w - 130
    return [
        {"name": "bar%d" % i, "x": left, "y": 232,
         "children": [
             {"name": "art", "shape": rect(0, 0, w, 52, "#1a1238",
                                           {"width": 2, "color": "#ffd24a"}, 12)},
             text("txtPseudo", [12, 4, w - 24, 28], 22, bold=True, align=align),
             text("txtLevelName", [12, 30, w - 24, 20], 14, "#ffd24a", align=align)]},
    ] + [
        {"name": "stat%d_%d" % (i, k), "x": left, "y": 266 + 30 * k,
         "children": [text("__label", [12, 0, w - 24, 24], 16, align=align)]}
        for k in (1, 2)] + [
        {"name": "av%d" % i, "x": avatar_x, "y": 300, "scale": 0.8,
         "children": [{"name": "container_avatar", "children": []}]}]


symbols["mcJingleM3"] = {"frames": JINGLE_FRAMES, "children": jingle_band("#9e2c2c", 300) + [
    dict(text("title", [312, 156, 400, 70], 56, "#ffd24a", bold=True, text="DUEL"),
         **{"from": 6, "to": JINGLE_FRAMES - 6}),
    dict(text("vs", [462, 232, 100, 60], 40, bold=True, text="VS"),
         **{"from": 10, "to": JINGLE_FRAMES - 6}),
] + finalist(1, 452, "right") + finalist(2, 572, "left")}

# The knock-out: a burst and "K.O.!" that slam in, hold and fade over 4 s at 30 frames a second,
# centred on its origin.
KO_FRAMES = 120
symbols["mcKO"] = {"frames": KO_FRAMES, "stops": [1], "labels": {}, "children": [
    {"name": "burst", "mouseEnabled": False,
     "shape": {"polygon": star(0, 0, 170, 95, 14), "fill": "#ffd24a",
               "line": {"width": 6, "color": "#b3261e"}},
     "keys": [{"frame": 1, "scale": 0.2, "alpha": 0, "tween": "easeOut"},
              {"frame": 10, "scale": 1.05, "alpha": 1, "tween": "linear"},
              {"frame": 90, "scale": 1, "alpha": 1, "tween": "easeIn"},
              {"frame": KO_FRAMES, "scale": 1.3, "alpha": 0}]},
    dict(text("txtKO", [-160, -48, 320, 96], 80, "#b3261e", bold=True, text="K.O.!"),
         keys=[{"frame": 1, "scale": 3, "alpha": 0, "tween": "easeOut"},
               {"frame": 8, "scale": 1, "alpha": 1, "tween": "linear"},
               {"frame": 90, "scale": 1, "alpha": 1, "tween": "easeIn"},
               {"frame": KO_FRAMES, "scale": 1.2, "alpha": 0}]),
]}

out = os.path.join(os.path.dirname(__file__), "..", "data", "symbols", "game.json")
with open(out, "w") as f:
    json.dump({"symbols": symbols}, f, indent=1, sort_keys=True)
    f.write("\n")
