#!/usr/bin/env python3
"""Writes data/symbols/social.json: the chat box, the abuse list, the private-game host board
and its two popups (deterministic output)."""
import json
import os


def rect(x, y, w, h, fill, line=None, r=None):
    item = {"roundRect": [x, y, w, h, r]} if r else {"rect": [x, y, w, h]}
    item["fill"] = fill
    if line:
        item["line"] = line
    return item


def text(name, box, size, color="#ffffff", align="center", bold=False, **more):  # noqa
    t = {"box": box, "size": size, "color": color, "align": align, "bold": bold}
    t.update(more)
    return {"name": name, "mouseEnabled": False, "text": t}


WHITE_LINE = {"width": 2, "color": "#ffffff"}


def button(w, h, colours, size=14, r=10, extra=None, label=True):
    """A button clip: "OUT", "OVER", "DOWN" (and any `extra` looks) with a `__label`."""
    looks = list(zip(["OUT", "OVER", "DOWN"], colours)) + (extra or [])
    children = []
    for i, (_, fill) in enumerate(looks, 1):
        children.append({"name": "bg", "from": i, "to": i,
                         "shape": rect(0, 2 if i == 3 else 0, w, h - (2 if i == 3 else 0), fill,
                                       WHITE_LINE, r)})
    if label:
        children.append(text("__label", [3, (h - size) / 2 - 3, w - 6, size + 8], size,
                             bold=True))
    return {"labels": {l: i for i, (l, _) in enumerate(looks, 1)},
            "stops": list(range(1, len(looks) + 1)), "frames": len(looks),
            "children": children}


def face(mouth, brows=None, colour="#ffd24a"):
    """A small round face for an emotion button."""
    art = [{"circle": [13, 13, 10], "fill": colour, "line": {"width": 1.5, "color": "#1a1238"}},
           {"circle": [9.5, 11, 1.6], "fill": "#1a1238"},
           {"circle": [16.5, 11, 1.6], "fill": "#1a1238"}]
    art += mouth
    if brows:
        art += brows
    return art


def icon_button(name, art, x, y, size=22):
    looks = [("OUT", "#2c4f9e"), ("OVER", "#3e67c4"), ("DOWN", "#223f80")]
    children = []
    for i, (_, fill) in enumerate(looks, 1):
        children.append({"name": "bg", "from": i, "to": i,
                         "shape": rect(0, 0, size, size, fill, {"width": 1.5, "color": "#ffffff"},
                                       8)})
    children.append({"name": "icon", "scale": size / 26, "shape": art})
    children.append(text("__label", [0, 0, size, size], 10))
    return {"name": name, "x": x, "y": y, "labels": {l: i for i, (l, _) in enumerate(looks, 1)},
            "stops": [1, 2, 3], "frames": 3, "children": children}


symbols = {}

# The chat box: the field with its send button, four emotions, the abuse button and a cover.
smile = [{"polygon": [8, 15, 18, 15, 13, 20], "fill": "#1a1238"}]
frown = [{"rect": [8, 17, 10, 2], "fill": "#1a1238"}]
angry_brows = [{"polygon": [7, 7, 12, 9, 12, 10, 7, 8], "fill": "#1a1238"},
               {"polygon": [19, 7, 14, 9, 14, 10, 19, 8], "fill": "#1a1238"}]
clap = [{"ellipse": [4, 6, 8, 14], "fill": "#ffd24a", "line": {"width": 1.2, "color": "#1a1238"}},
        {"ellipse": [14, 6, 8, 14], "fill": "#ffd24a", "line": {"width": 1.2, "color": "#1a1238"}},
        {"rect": [12, 3, 2, 3], "fill": "#ffffff"}, {"rect": [6, 3, 1.5, 2.5], "fill": "#ffffff"},
        {"rect": [19, 3, 1.5, 2.5], "fill": "#ffffff"}]
shame = face(frown, None, "#ff9c9c") + [
    {"rect": [6, 13, 4, 2], "fill": {"color": "#d62828", "alpha": 0.6}},
    {"rect": [16, 13, 4, 2], "fill": {"color": "#d62828", "alpha": 0.6}}]
abuse_art = [{"polygon": [13, 4, 23, 22, 3, 22], "fill": "#ff7a6b",
              "line": {"width": 1.5, "color": "#ffffff"}},
             {"rect": [12, 9, 2, 8], "fill": "#ffffff"}, {"rect": [12, 18, 2, 2], "fill": "#ffffff"}]
send = button(56, 24, ("#2f9e44", "#40b856", "#237a34"), 13, 8)
send["children"].insert(-1, {"name": "icon", "shape": {
    "polygon": [19, 4, 39, 12, 19, 20, 23, 12], "fill": "#ffffff",
    "line": {"width": 1, "color": "#1a1238"}}})
send.update({"name": "btnSend", "x": 196, "y": 4})
symbols["mcSmallChatbox"] = {"children": [
    {"name": "panel", "shape": rect(0, 0, 290, 54, {"color": "#1a1238", "alpha": 0.85},
                                     {"width": 2, "color": "#7a5cd6"}, 12)},
    {"name": "bg", "x": 6, "y": 4, "labels": {"NORMAL": 1, "FOCUS": 2}, "stops": [1, 2],
     "frames": 2, "children": [
         {"name": "art", "from": 1, "to": 1, "shape": rect(0, 0, 186, 24, "#e9ecf5", None, 8)},
         {"name": "art", "from": 2, "to": 2,
          "shape": rect(0, 0, 186, 24, "#ffffff", {"width": 2, "color": "#ffd24a"}, 8)}]},
    {"name": "txtInput", "text": {"box": [10, 5, 178, 22], "size": 14, "color": "#1a1238",
                                  "align": "left", "input": True, "maxChars": 60}},
    send,
    icon_button("btnHappy", face(smile), 8, 30),
    icon_button("btnAngry", face(frown, angry_brows, "#ff8a3d"), 34, 30),
    icon_button("btnClap", clap, 60, 30),
    icon_button("btnShame", shame, 86, 30),
    icon_button("btnAbuse", abuse_art, 262, 30),
    {"name": "clipHistory", "x": 0, "y": 58, "visible": False, "children": [
        {"name": "art", "shape": rect(0, 0, 290, 120, {"color": "#000000", "alpha": 0.6}, None, 8)},
        {"name": "txtHistory", "mouseEnabled": False, "text": {
            "box": [6, 4, 278, 112], "size": 12, "color": "#ffffff", "align": "left",
            "multiline": True, "wordWrap": True, "html": True}}]},
    {"name": "container_abuse_list", "x": 0, "y": 58, "children": []},
    {"name": "shield", "shape": rect(0, 0, 290, 54, {"color": "#0b0820", "alpha": 0.55}, None, 12)},
]}

# The abuse list: one row for each of the other players.
row_looks = [("INIT", "#3a3f55"), ("CONNECTED", "#c0392b")]
row = {"labels": {l: i for i, (l, _) in enumerate(row_looks, 1)}, "stops": [1, 2], "frames": 2,
       "children": [
           {"name": "art", "from": i, "to": i,
            "shape": rect(0, 0, 282, 26, fill, {"width": 1.5, "color": "#ffffff"}, 8)}
           for i, (_, fill) in enumerate(row_looks, 1)] + [
           text("tf", [6, 3, 270, 20], 13, html=True)]}
symbols["mcAbuseRow"] = row
symbols["mcAbuseList"] = {"children": [
    {"name": "art", "shape": rect(0, 0, 290, 150, {"color": "#1a1238", "alpha": 0.92},
                                  {"width": 2, "color": "#ff7a6b"}, 10)}] + [
    {"name": "p%d" % k, "symbol": "mcAbuseRow", "x": 4, "y": 4 + (k - 1) * 29}
    for k in range(1, 6)]}

# The private-game host board, along the bottom of the screen; its origin is the bottom centre.
cmd = ("#c08a12", "#dca42a", "#9a6e0c")
grey = ("#55596e", "#55596e", "#55596e")


def placed(symbol, name, x, y, **more):
    s = dict(symbol)
    s.update({"name": name, "x": x, "y": y})
    s.update(more)
    return s


notif = button(150, 30, ("#2c4f9e", "#3e67c4", "#223f80"), 12, 8, [("LOCKED", "#55596e")])
channel = lambda name, x, colour, letter: {
    "name": name, "x": x, "y": 10, "labels": {"OUT": 1, "OVER": 2, "DOWN": 3}, "stops": [1, 2, 3],
    "frames": 3, "children": [
        {"name": "bg", "from": i, "to": i, "shape": rect(0, 0, 30, 30, c, WHITE_LINE, 8)}
        for i, c in enumerate(colour, 1)] + [
        text("__label", [0, 0, 30, 30], 10),
        text("letter", [0, 4, 30, 24], 16, bold=True, text=letter)]}
share_panel = {
    "name": "clipShare", "x": -250, "y": -150, "visible": False,
    "labels": {"DESKTOP": 1, "MOBILE": 2}, "stops": [1, 2], "frames": 2, "children": [
        {"name": "bg", "labels": {"SHORT": 1, "DESKTOP": 2, "MOBILE": 3}, "stops": [1, 2, 3],
         "frames": 3, "children": [
             {"name": "art", "from": f, "to": f,
              "shape": rect(0, 0, 170, h, {"color": "#1a1238", "alpha": 0.95},
                            {"width": 2, "color": "#7a5cd6"}, 10)}
             for f, h in [(1, 50), (2, 88), (3, 126)]]},
        channel("btnFB", 10, ("#3b5998", "#4c6fb8", "#2d4373"), "f"),
        channel("btnTwitter", 46, ("#1d9bf0", "#4cb1f5", "#1478bd"), "t"),
        placed(channel("btnSMS", 82, ("#2f9e44", "#40b856", "#237a34"), "s"), "btnSMS", 82, 10,
               **{"from": 2}),
        placed(channel("btnShare", 118, ("#c08a12", "#dca42a", "#9a6e0c"), "+"), "btnShare", 118,
               10, **{"from": 2}),
        placed(notif, "btnNotif", 10, 48),
    ]}
tuto = {
    "name": "tuto", "x": -120, "y": -160, "visible": False, "labels": {}, "stops": [1, 2, 3, 4],
    "frames": 4, "children": [
        {"name": "tuto", "children": [
            {"name": "art", "shape": [
                rect(0, 0, 240, 70, "#ffffff", {"width": 2, "color": "#1a1238"}, 12),
                {"polygon": [110, 70, 130, 70, 120, 84], "fill": "#ffffff"}]},
            text("tf", [8, 6, 204, 58], 12, "#1a1238", multiline=True, wordWrap=True, html=True),
            placed(button(20, 20, ("#c0392b", "#e04a3c", "#9e2a1f"), 10, 10), "btnClose", 214, 6)]}]}
code_link = {"name": "btnShareLink", "x": -120, "y": -46, "labels": {"OUT": 1, "OVER": 2, "DOWN": 3},
             "stops": [1, 2, 3], "frames": 3, "children": [
                 {"name": "bg", "from": i, "to": i, "shape": rect(0, 0, 30, 30, c, WHITE_LINE, 8)}
                 for i, c in enumerate(("#2c4f9e", "#3e67c4", "#223f80"), 1)] + [
                 {"name": "chain", "shape": [
                     {"roundRect": [6, 11, 12, 8, 4], "fill": {"color": "#ffffff", "alpha": 0},
                      "line": {"width": 2, "color": "#ffffff"}},
                     {"roundRect": [12, 11, 12, 8, 4], "fill": {"color": "#ffffff", "alpha": 0},
                      "line": {"width": 2, "color": "#ffffff"}}]},
                 text("__label", [0, 0, 30, 30], 10)]}
symbols["mcMasterBoard"] = {"children": [
    {"name": "art", "shape": rect(-390, -54, 780, 50, {"color": "#1a1238", "alpha": 0.92},
                                  {"width": 2, "color": "#ffd24a"}, 14)},
    text("txtCodeLabel", [-380, -44, 120, 30], 14, "#ffd24a", "right", True, html=True),
    {"name": "txtCode", "text": {"box": [-254, -46, 130, 32], "size": 20, "color": "#ffffff",
                                 "align": "center", "bold": True, "selectable": False}},
    code_link,
    placed(button(110, 30, ("#2c4f9e", "#3e67c4", "#223f80"), 13, 8), "btnShare", -80, -46),
    placed(button(150, 30, grey, 13, 8), "btnPublic2", 44, -46, mouseEnabled=False),
    placed(button(150, 30, cmd, 13, 8), "btnPublic", 44, -46),
    placed(button(150, 30, grey, 13, 8), "btnStart2", 206, -46, mouseEnabled=False),
    placed(button(150, 30, ("#2f9e44", "#40b856", "#237a34"), 13, 8), "btnStart", 206, -46),
    share_panel,
    tuto,
]}

# The private-game popups.
card = lambda w, h: {"name": "bg", "shape": [
    {"roundRect": [-w / 2, -h / 2, w, h, 28],
     "fill": {"linear": [{"color": "#fdfbf5"}, {"color": "#e4ddc8"}],
              "box": [-w / 2, -h / 2, w, h, 90]}, "line": {"width": 3, "color": "#3d3323"}},
    {"roundRect": [-w / 2 + 10, -h / 2 + 8, w - 20, 40, 18], "fill": "#3d6fb5"}]}
symbols["mcPopupStartPrivateGame"] = {"children": [
    card(420, 240),
    {"name": "txtTitle", "text": {"box": [-190, -106, 380, 30], "size": 18, "color": "#ffffff",
                                  "bold": True, "align": "center", "html": True}},
    {"name": "txtMessage", "text": {"box": [-190, -62, 380, 110], "size": 15, "color": "#2b2b2b",
                                    "align": "center", "multiline": True, "wordWrap": True,
                                    "html": True}},
    {"name": "btnPlay", "symbol": "mcPopupButton", "x": -140, "y": 60},
    {"name": "btnClose", "symbol": "mcPopupButtonAlt", "x": 20, "y": 60},
]}
symbols["mcPopupShareLink"] = {"children": [
    card(460, 260),
    {"name": "txtTitle", "text": {"box": [-210, -116, 420, 30], "size": 18, "color": "#ffffff",
                                  "bold": True, "align": "center", "html": True}},
    {"name": "txtMessage", "text": {"box": [-210, -72, 420, 70], "size": 15, "color": "#2b2b2b",
                                    "align": "center", "multiline": True, "wordWrap": True,
                                    "html": True}},
    {"name": "linkBox", "shape": rect(-210, 2, 420, 40, "#ffffff", {"width": 2, "color": "#3d6fb5"},
                                      10)},
    {"name": "txtLink", "text": {"box": [-204, 8, 408, 30], "size": 14, "color": "#1a1238",
                                 "align": "center", "selectable": True}},
    {"name": "btnCopy", "symbol": "mcPopupButton", "x": -140, "y": 70},
    {"name": "btnClose", "symbol": "mcPopupButtonAlt", "x": 20, "y": 70},
]}

out = os.path.join(os.path.dirname(__file__), "..", "data", "symbols", "social.json")
with open(out, "w") as f:
    json.dump({"symbols": symbols}, f, indent=1, sort_keys=True)
    f.write("\n")
