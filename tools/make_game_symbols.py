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


def answer_button():
    """A four-choice button: "OUT", "OVER", "DOWN" and its result frames."""
    w, h = 260, 42
    looks = [("OUT", "#2c4f9e"), ("OVER", "#3e67c4"), ("DOWN", "#223f80"),
             ("INACTIVE", "#3b3f52"), ("ANSWERED", "#c08a12"), ("CORRECT", "#2f9e44"),
             ("WRONG", "#c0392b")]
    children = []
    for i, (_, fill) in enumerate(looks, 1):
        children.append({"name": "bg", "from": i, "to": i,
                         "shape": rect(0, 0, w, h, fill, {"width": 2, "color": "#ffffff"}, 14)})
    children.append(text("__label", [8, 10, w - 16, 24], 15, bold=True))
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

# The background, one frame per lighting.
symbols["mcBGGame"] = {
    "labels": {"DARK": 1, "NORMALE": 2, "LIGHT": 3}, "stops": [1, 2, 3],
    "children": [
        {"name": "art", "from": f, "to": f, "shape": [
            {"rect": [-512, -300, 1024, 600], "fill": {"linear": [top, bottom],
                                                       "box": [-512, -300, 1024, 600, 90]}},
            {"ellipse": [-420, 60, 840, 260], "fill": {"color": spot, "alpha": 0.35}}]}
        for f, (top, bottom, spot) in enumerate(
            [("#0b0820", "#1a1238", "#3a2d6e"), ("#1b1450", "#3b2a7a", "#7a5cd6"),
             ("#2a2070", "#5a46a8", "#b9a4ff")], 1)
    ]}

# The desk.
desk_bg = framed("bg", ["IDLE", "ACTIVE", "DISABLED", "BUZZED", "CORRECT", "WRONG"], lambda l: [
    rect(-72, -20, 144, 100, {"IDLE": "#3a3f55", "ACTIVE": "#e9ecf5", "DISABLED": "#8d90a0",
                              "BUZZED": "#ffd24a", "CORRECT": "#5fd37a", "WRONG": "#ff7a6b"}[l],
         {"width": 3, "color": "#1a1238"}, 14)])
buzzer = framed("buzzer", ["UP", "SOFT", "STRONG"], lambda l: [
    {"circle": [0, 0, 10], "fill": {"UP": "#555a70", "SOFT": "#ff9c40", "STRONG": "#ff2a2a"}[l],
     "line": {"width": 2, "color": "#ffffff"}}], y=-20)
time_clip = {"name": "timeClip", "labels": {"CORRECT": 2, "WRONG": 3}, "stops": [1, 2, 3],
             "frames": 3, "children": [
                 {"name": "art", "from": f, "to": f,
                  "shape": rect(-52, 0, 104, 30, fill, None, 8)}
                 for f, fill in [(1, "#1a1238"), (2, "#1f7a36"), (3, "#9e2a1f")]
             ] + [text("txtChrono", [-52, 2, 104, 26], 18, bold=True)], "y": 38}
symbols["mcPupitreView"] = {
    "labels": {"PC": 1, "MOBILE": 2}, "stops": [1, 2], "frames": 2,
    "children": [
        {"name": "light", "shape": rect(-80, -28, 160, 116, {"color": "#fff3a0", "alpha": 0.55},
                                        None, 20)},
        {"name": "player_container", "children": [
            {"name": "silhouette", "shape": [
                {"ellipse": [-58, 44, 116, 90], "fill": "#7c84a8"},
                {"circle": [0, 14, 36], "fill": "#9aa3c8"}]}]},
        desk_bg,
        buzzer,
        text("txtPseudo", [-68, -6, 136, 24], 16, "#000000", bold=True),
        text("txtScore", [-68, 36, 136, 32], 24, "#1a1238", bold=True),
        time_clip,
        {"name": "clipLevel", "x": -58, "y": -20, "children": [
            {"name": "art", "shape": {"circle": [0, 0, 13], "fill": "#2c4f9e",
                                      "line": {"width": 2, "color": "#ffffff"}}},
            text("txtLevel", [-13, -9, 26, 20], 12, bold=True)]},
        {"name": "clipFlag", "x": 44, "y": -28, "children": [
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
        {"name": "mobile", "x": 56, "y": 56, "shape": rect(0, 0, 10, 16, "#1a1238", None, 3)},
        {"name": "clipMaster", "x": -66, "y": 54, "shape": {
            "polygon": [0, 12, 3, 0, 8, 7, 12, 0, 16, 7, 21, 0, 24, 12], "fill": "#f5c518"}},
        {"name": "clipBuddy", "x": 48, "y": 54, "labels": {"OUT": 1, "OVER": 2, "DOWN": 3},
         "stops": [1, 2, 3], "frames": 3, "children": [
             {"name": "btnAddBuddy", "frames": 2, "stops": [1, 2], "children": [
                 {"name": "art", "from": 1, "to": 1, "shape": [
                     {"circle": [9, 9, 9], "fill": "#2f9e44"},
                     rect(4, 8, 10, 2, "#ffffff"), rect(8, 4, 2, 10, "#ffffff")]},
                 {"name": "art", "from": 2, "to": 2, "shape": [
                     {"circle": [9, 9, 9], "fill": "#8d90a0"}]}]}]},
        {"name": "pointsAnim", "visible": False, "children": [
            text("txtPoints", [-60, -60, 120, 30], 22, "#ffe14a", bold=True)]},
        {"name": "animPunch", "visible": False, "children": []},
        {"name": "animElectro", "visible": False, "children": []},
        {"name": "lightyear", "visible": False, "children": []},
        {"name": "bubble_default", "visible": False, "y": -126, "children": [
            {"name": "art", "shape": [
                rect(-70, -30, 140, 40, "#ffffff", {"width": 2, "color": "#1a1238"}, 14),
                {"polygon": [-8, 9, 8, 9, 0, 20], "fill": "#ffffff"}]},
            text("txtBubble", [-66, -24, 132, 30], 17, "#1a1238", bold=True)]},
    ]}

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
         "shape": rect(-280, -32, 560, 64, {"color": c, "alpha": 0.92},
                       {"width": 2, "color": "#ffffff"}, 16)}
        for i, (_, c) in enumerate(types, 1)
    ] + [
        {"name": "container_badge", "from": 4, "to": 4, "x": -250, "y": -20, "children": []},
        text("txtMessages", [-268, -28, 536, 56], 18, bold=True, multiline=True, wordWrap=True,
             html=True),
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
]
cash = {"labels": {l: i for i, (l, _) in enumerate(cash_frames, 1)},
        "stops": [1, 2, 3, 4], "frames": 4, "children": cash_children}
symbols["mcCashAnswerBox"] = cash
symbols["mcCashAnswerBoxMobile"] = cash

symbols["mcSquareAnswerBox"] = {"children": [
    {"name": "btnAnswer%d" % i, "symbol": "mcAnswerButton",
     "x": -266 + (i % 2) * 272, "y": (i // 2) * 50}
    for i in range(4)
]}

# The question box.
announce = {
    "name": "clipAnnounce", "labels": {"BIG": 1, "SMALL": 2}, "stops": [1, 2], "frames": 2,
    "children": [
        {"name": "art", "from": 1, "to": 1,
         "shape": rect(-250, -8, 500, 72, {"color": "#1a1238", "alpha": 0.9},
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
    {"name": "container_answer", "y": 80, "children": []},
    {"name": "btnBuzz", "symbol": "mcBuzzButton", "y": 142},
    {"name": "tuto", "x": 60, "y": 110, "visible": False, "children": [
        {"name": "art", "shape": rect(0, 0, 200, 60, "#ffffff", {"width": 2, "color": "#1a1238"},
                                      12)},
        text("tf", [6, 6, 188, 48], 14, "#1a1238", multiline=True, wordWrap=True, html=True)]},
]
symbols["mcQuestionBox"] = {"labels": {"PC": 1, "MOBILE": 2}, "stops": [1, 2], "frames": 2,
                            "children": box_children}

# The screen's layers, bottom first; the origin is the screen's centre.
layers = [("container_bg", 0, 0), ("container_pupitres", 0, 200),
          ("container_questionbox", 0, -190), ("container_chrono", 340, -190),
          ("container_messager_top", 0, -152), ("container_messager_bottom", 0, 150),
          ("container_chatbox", -395, -240), ("container_masterboard", 0, 240),
          ("container_fightbars", 0, 0), ("container_jingles", 0, 0), ("container_panel", 0, 0),
          ("container_pics", 0, 0)]
view_children = [{"name": n, "x": x, "y": y, "children": []} for n, x, y in layers]
view_children.append({"name": "clipDebug", "x": 280, "y": 190, "children": [
    {"name": "btnPhase%d" % i, "symbol": "mcGameButton", "x": (i - 1) * 38 - 80, "scale": 0.33}
    for i in (1, 2, 3)]})
symbols["mcGameView"] = {"children": view_children}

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
    return [
        {"name": "av%d" % i, "x": left + w / 2, "y": 226,
         "children": [{"name": "container_avatar", "children": []}]},
        {"name": "bar%d" % i, "x": left, "y": 232,
         "children": [
             {"name": "art", "shape": rect(0, 0, w, 52, "#1a1238",
                                           {"width": 2, "color": "#ffd24a"}, 12)},
             text("txtPseudo", [12, 4, w - 24, 28], 22, bold=True, align=align),
             text("txtLevelName", [12, 30, w - 24, 20], 14, "#ffd24a", align=align)]},
    ] + [
        {"name": "stat%d_%d" % (i, k), "x": left, "y": 266 + 30 * k,
         "children": [text("__label", [12, 0, w - 24, 24], 16, align=align)]}
        for k in (1, 2)]


symbols["mcJingleM3"] = {"frames": JINGLE_FRAMES, "children": jingle_band("#9e2c2c", 300) + [
    dict(text("title", [312, 156, 400, 70], 56, "#ffd24a", bold=True, text="DUEL"),
         **{"from": 6, "to": JINGLE_FRAMES - 6}),
    dict(text("vs", [462, 232, 100, 60], 40, bold=True, text="VS"),
         **{"from": 10, "to": JINGLE_FRAMES - 6}),
] + finalist(1, 452, "right") + finalist(2, 572, "left")}

out = os.path.join(os.path.dirname(__file__), "..", "data", "symbols", "game.json")
with open(out, "w") as f:
    json.dump({"symbols": symbols}, f, indent=1, sort_keys=True)
    f.write("\n")
