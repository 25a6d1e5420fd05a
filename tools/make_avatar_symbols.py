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


def main():
    symbols = {"mcProfilePicture": profile_picture()}
    out = os.path.join(os.path.dirname(__file__), "..", "data", "symbols", "avatar.json")
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"symbols": symbols}, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
