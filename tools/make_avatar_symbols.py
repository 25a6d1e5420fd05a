#!/usr/bin/env python3
"""Writes data/symbols/avatar.json: the profile picture of player lists and the avatar editor
(deterministic output)."""
import json
import os

SIZES = [25, 50, 70, 90]


def anonym(size):
    """A grey figure filling a square of `size`, centred on 0."""
    h = size / 2
    return [
        {"circle": [0, -size * 0.12, size * 0.22], "fill": "#c9d3e0"},
        {"path": "M %g %g Q %g %g 0 %g Q %g %g %g %g Z" % (
            -size * 0.36, h * 0.92, -size * 0.36, size * 0.12, size * 0.12,
            size * 0.36, size * 0.12, size * 0.36, h * 0.92), "fill": "#c9d3e0"},
    ]


def profile_picture():
    labels = {"S%d" % s: i + 1 for i, s in enumerate(SIZES)}
    frames = list(range(1, len(SIZES) + 1))
    children = []
    for i, s in enumerate(SIZES):
        h = s / 2
        children.append({"name": "bg", "from": i + 1, "to": i + 1, "shape": {
            "roundRect": [-h, -h, s, s, max(3, s / 8)], "fill": "#5d7896",
            "line": {"width": 1.5 if s < 50 else 2, "color": "#ffffff"}}})
    children.append({"name": "clipAnonym", "mouseEnabled": False, "labels": labels,
                     "stops": frames, "children": [
                         {"from": i + 1, "to": i + 1, "shape": anonym(s)}
                         for i, s in enumerate(SIZES)]})
    children.append({"name": "container_pic", "mouseEnabled": False, "children": []})
    return {"labels": labels, "stops": frames, "children": children}


BUTTON_STATES = {"OUT": 1, "OVER": 2, "DOWN": 3}


def rrect(x, y, w, h, r, fill, line=None):
    item = {"roundRect": [x, y, w, h, r]}
    if fill:
        item["fill"] = fill
    if line:
        item["line"] = line
    return item


def vgrad(top, bottom, box):
    return {"linear": [top, bottom], "box": box + [90]}


def text(name, box, size, color="#ffffff", align="center", bold=False, **more):
    t = {"box": box, "size": size, "color": color, "align": align, "bold": bold}
    t.update(more)
    return {"name": name, "mouseEnabled": False, "text": t}


def button(w, h, top, bottom, down, label_size=15, active=None):
    """A labelled button centred on 0, frames OUT, OVER, DOWN (and ACTIVE when given)."""
    x, y, r = -w / 2, -h / 2, h / 2
    line = {"width": 2.5, "color": "#ffffff"}
    states = [vgrad(top, bottom, [x, y, w, h]), vgrad("#ffffff", top, [x, y, w, h]), down]
    labels = dict(BUTTON_STATES)
    if active:
        states.append(active)
        labels["ACTIVE"] = 4
    children = []
    for i, fill in enumerate(states):
        children.append({"name": "bg", "from": i + 1, "to": i + 1, "shape": [
            rrect(x, y + 3, w, h, r, {"color": "#000000", "alpha": 0.25}),
            rrect(x, y, w, h, r, fill, line)]})
    children.append(text("__label", [x + 6, -label_size * 0.75, w - 12, label_size * 1.5],
                         label_size, bold=True))
    return {"labels": labels, "stops": list(range(1, len(states) + 1)), "children": children}


def part_button():
    """A square re-roll button with the worn item's icon and a dice badge."""
    s, h = 76, 38
    line = {"width": 2.5, "color": "#ffffff"}
    children = []
    for i, fill in enumerate(["#2c4f7c", "#3d6aa3", "#1d3656"]):
        children.append({"name": "bg", "from": i + 1, "to": i + 1, "shape": [
            rrect(-h, -h + 3, s, s, 14, {"color": "#000000", "alpha": 0.3}),
            rrect(-h, -h, s, s, 14, fill, line)]})
    children.append({"name": "container_icon", "mouseEnabled": False, "children": []})
    children.append({"name": "dice", "mouseEnabled": False, "x": 26, "y": -26, "shape": [
        rrect(-11, -11, 22, 22, 5, "#ffd54a", {"width": 1.5, "color": "#7a5a00"}),
        {"circle": [-5, -5, 2.2], "fill": "#7a5a00"}, {"circle": [0, 0, 2.2], "fill": "#7a5a00"},
        {"circle": [5, 5, 2.2], "fill": "#7a5a00"}]})
    return {"labels": BUTTON_STATES, "stops": [1, 2, 3], "children": children}


def exit_button():
    children = []
    for i, fill in enumerate(["#c0392b", "#e05a4b", "#8e2a20"]):
        children.append({"name": "bg", "from": i + 1, "to": i + 1, "shape": [
            {"circle": [0, 2, 20], "fill": {"color": "#000000", "alpha": 0.3}},
            {"circle": [0, 0, 20], "fill": fill, "line": {"width": 2.5, "color": "#ffffff"}},
            {"path": "M -7 -7 L 7 7 M 7 -7 L -7 7", "line": {"width": 3.5, "color": "#ffffff"}}]})
    return {"labels": BUTTON_STATES, "stops": [1, 2, 3], "children": children}


def skin_ramp():
    """The slider's track: the skin shades from light to dark."""
    return {"roundRect": [-206, -9, 412, 18, 9],
            "fill": {"linear": ["#fde3cf", "#e8b48f", "#b97a50", "#6e4226", "#3b2212"],
                     "box": [-206, -9, 412, 18, 0]},
            "line": {"width": 2, "color": "#ffffff"}}


def colour_box(name, size, visible=True, y=0):
    h = size / 2
    return {"name": name, "visible": visible, "y": y, "mouseEnabled": False, "children": [
        {"shape": rrect(-h, -h, size, size, size / 4, "#ffffff")},
        {"shape": rrect(-h, -h, size, size, size / 4, None, {"width": 2, "color": "#173256"})}]}


def editor():
    right = 300
    return {"children": [
        {"name": "bg", "shape": [
            {"rect": [-512, -300, 1024, 600],
             "fill": {"radial": ["#2f5f96", "#173256", "#0b1830"],
                      "box": [-512, -360, 1024, 760, 0]}},
            {"ellipse": [-170, 150, 340, 56], "fill": {"color": "#000000", "alpha": 0.35}},
            rrect(right - 90, -165, 180, 360, 22, {"color": "#0a1426", "alpha": 0.45})]},
        {"name": "container_avatar", "x": 0, "y": 20, "children": []},
        text("txtTitle", [-250, -232, 500, 40], 28, "#ffd54a", bold=True),
        text("txtPseudo", [-250, -192, 500, 28], 19),
        {"name": "btnExit", "symbol": "mcEditorExitButton", "x": 362, "y": -204},
        {"name": "btnLockHead", "symbol": "mcEditorPartButton", "x": -360, "y": -110},
        {"name": "btnLockBody", "symbol": "mcEditorPartButton", "x": -360, "y": -10},
        {"name": "btnLockLegs", "symbol": "mcEditorPartButton", "x": -360, "y": 90},
        {"name": "btnM", "symbol": "mcEditorSexButton", "x": right - 40, "y": -135},
        {"name": "btnF", "symbol": "mcEditorSexButton", "x": right + 40, "y": -135},
        {"name": "btnDanse", "symbol": "mcEditorButton", "x": right, "y": -70},
        {"name": "btnReset", "symbol": "mcEditorButton", "x": right, "y": -15},
        {"name": "btnChangePseudo", "symbol": "mcEditorButton", "x": right, "y": 40},
        {"name": "btnSave", "symbol": "mcEditorSaveButton", "x": right, "y": 140},
        {"name": "colorPicker", "x": -20, "y": 212, "children": [
            {"name": "track", "shape": skin_ramp()},
            colour_box("colorBox", 40, visible=False, y=-44),
            {"name": "cursor", "children": [
                {"name": "knob", "shape": {"circle": [0, 0, 15], "fill": "#ffffff",
                                           "line": {"width": 2, "color": "#173256"}}},
                colour_box("colorBox", 18)]}]},
        {"name": "txtDebug", "x": -398, "y": -238, "text": {
            "box": [0, 0, 200, 470], "size": 11, "color": "#ffffff", "align": "left",
            "html": True, "multiline": True, "wordWrap": True}},
    ]}


def main():
    symbols = {
        "mcProfilePicture": profile_picture(),
        "mcEditor": editor(),
        "mcEditorButton": button(150, 40, "#5a8fd6", "#2f5f96", "#1d3e66", 15),
        "mcEditorSaveButton": button(150, 50, "#6fcf6f", "#3d8f3d", "#2a6a2a", 19),
        "mcEditorSexButton": button(74, 40, "#5a8fd6", "#2f5f96", "#1d3e66", 14,
                                    active=vgrad("#ffd54a", "#e09a1b", [-37, -20, 74, 40])),
        "mcEditorPartButton": part_button(),
        "mcEditorExitButton": exit_button(),
    }
    out = os.path.join(os.path.dirname(__file__), "..", "data", "symbols", "avatar.json")
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"symbols": symbols}, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
