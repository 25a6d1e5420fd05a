#!/usr/bin/env python3
"""Writes data/symbols/lists.json: the playlist card, the play chooser and its selector, the
playlist list, the scroll arrows and the end-of-game track previews (deterministic output)."""
import json
import os

CARD_COLOURS = {
    "OPENED": "#3a6fb8", "FEATURED": "#d0572a", "TEMP": "#2a9d8f", "NEXT": "#6b6b8a",
    "LOCKED": "#6b6b8a", "MASTER": "#8a3fbf", "MASTER_OFF": "#5e4a70", "MASTER_NEXT": "#5e4a70",
    "UNLOCKED": "#3d8f3d", "ALL": "#e09a1b", "PRIVATE": "#2b5f7a",
}
CARD_LABELS = list(CARD_COLOURS)
SHADOW = {"color": "#000000", "alpha": 0.3}
BUTTON_STATES = {"OUT": 1, "OVER": 2, "DOWN": 3}
ONE_FRAME_BUTTON = {"OUT": 1, "OVER": 1, "DOWN": 1}


def rrect(x, y, w, h, r, fill, line=None):
    item = {"roundRect": [x, y, w, h, r], "fill": fill}
    if line:
        item["line"] = line
    return item


def text(name, box, size, color="#ffffff", align="center", bold=False, **more):
    t = {"box": box, "size": size, "color": color, "align": align, "bold": bold}
    t.update(more)
    return {"name": name, "mouseEnabled": False, "text": t}


def vgrad(top, bottom, box):
    return {"linear": [top, bottom], "box": box + [90]}


def button(w, h, top, bottom, down, label_size=15, r=None):
    """A labelled button symbol with frames OUT, OVER and DOWN."""
    r = r if r is not None else h / 2
    return {
        "labels": BUTTON_STATES, "stops": [1, 2, 3],
        "children": [
            {"name": "bg", "to": 1, "shape": [
                rrect(0, 4, w, h, r, {"color": "#000000", "alpha": 0.25}),
                rrect(0, 0, w, h, r, vgrad(top, bottom, [0, 0, w, h]),
                      {"width": 3, "color": "#ffffff"})]},
            {"name": "bg", "from": 2, "to": 2, "shape": [
                rrect(0, 4, w, h, r, {"color": "#000000", "alpha": 0.25}),
                rrect(0, 0, w, h, r, vgrad("#ffffff", top, [0, 0, w, h]),
                      {"width": 3, "color": "#ffffff"})]},
            {"name": "bg", "from": 3, "to": 3, "shape":
                rrect(0, 3, w, h, r, down, {"width": 3, "color": "#ffffff"})},
            text("__label", [6, (h - label_size * 1.5) / 2, w - 12, label_size * 1.5],
                 label_size, bold=True),
        ],
    }


def action_button():
    b = button(140, 36, "#6fcf6f", "#3d8f3d", "#2a6a2a")
    b["children"].append({"name": "icon", "symbol": "mcPlaylistIcon", "x": 8, "y": 8,
                          "visible": False})
    return b


def note(cx, cy, colour, alpha=0.5):
    """A double quaver drawn around (cx, cy): the picture well's art before a picture."""
    fill = {"color": colour, "alpha": alpha}
    return [
        {"ellipse": [cx - 34, cy + 10, 26, 18], "fill": fill},
        {"ellipse": [cx + 4, cy + 2, 26, 18], "fill": fill},
        {"polygon": [cx - 12, cy + 18, cx - 12, cy - 34, cx + 30, cy - 42, cx + 30, cy + 10,
                     cx + 25, cy + 10, cx + 25, cy - 30, cx - 7, cy - 24, cx - 7, cy + 18],
         "fill": fill},
    ]


def well_art(label, colour):
    if label == "ALL":
        bars = [{"roundRect": [-42, -78 + 26 * i, 84, 14, 7],
                 "fill": {"color": "#ffffff", "alpha": 0.8}} for i in range(3)]
        return bars + [{"circle": [-52, -71 + 26 * i, 6], "fill": "#ffffff"} for i in range(3)]
    if label == "PRIVATE":
        white = {"color": "#ffffff", "alpha": 0.85}
        return [
            {"roundRect": [-34, -52, 68, 50, 8], "fill": white},
            {"path": "M -20 -52 L -20 -66 Q -20 -88 0 -88 Q 20 -88 20 -66 L 20 -52",
             "line": {"width": 9, "color": "#ffffff", "alpha": 0.85}},
            {"circle": [0, -30, 7], "fill": colour},
        ]
    if label.startswith("MASTER"):
        gold = {"color": "#ffd54a", "alpha": 0.9}
        return [{"polygon": [-44, -20, -50, -80, -22, -52, 0, -90, 22, -52, 50, -80, 44, -20],
                 "fill": gold}, {"rect": [-44, -16, 88, 12], "fill": gold}]
    return note(0, -43, "#ffffff")


def playlist_card():
    children = []
    for i, label in enumerate(CARD_LABELS, 1):
        colour = CARD_COLOURS[label]
        children.append({"name": "bg", "from": i, "to": i, "shape": [
            rrect(-90, -121, 180, 250, 18, SHADOW),
            rrect(-90, -125, 180, 250, 18, vgrad("#fdfbf5", "#e4ddc8", [-90, -125, 180, 250]),
                  {"width": 3, "color": colour}),
            rrect(-74, -117, 148, 148, 12, vgrad(colour, "#1d2a3a", [-74, -117, 148, 148])),
        ] + well_art(label, colour)})
    play_frames = []
    for f in range(1, 9):
        bars = []
        for b in range(4):
            h = 10 + ((f * (b + 2) * 7) % 26)
            bars.append({"rect": [-22 + 12 * b, -26 + (30 - h) + 6, 8, h], "fill": "#ffffff"})
        play_frames.append({"from": f, "to": f, "shape": bars})
    boost = [{"from": 1, "to": 1, "shape": {"rect": [0, 0, 1, 1], "fill":
                                            {"color": "#000000", "alpha": 0}}}]
    for f in range(2, 6):
        boost.append({"from": f, "to": f, "shape": [
            {"circle": [0, 0, 17], "fill": "#ffd54a", "line": {"width": 2, "color": "#a07010"}}]})
        boost.append({"from": f, "to": f, "name": "tfBoost", "mouseEnabled": False,
                      "text": {"box": [-16, -9, 32, 18], "size": 12, "bold": True,
                               "color": "#5a3a00", "align": "center", "text": "x%d" % f}})
    children += [
        {"name": "container_preview", "x": 0, "y": -43, "children": []},
        {"name": "btnOver", "labels": ONE_FRAME_BUTTON, "children": [
            {"shape": {"rect": [-74, -117, 148, 148], "fill": {"color": "#ffffff",
                                                                "alpha": 0.01}}}]},
        {"name": "icon_play", "x": 0, "y": -43, "visible": False, "mouseEnabled": False,
         "frames": 8, "children": [
             {"shape": {"circle": [0, 0, 34], "fill": {"color": "#000000", "alpha": 0.55}}}]
         + play_frames},
        {"name": "icon", "x": 58, "y": -100, "frames": 5, "mouseEnabled": False,
         "stops": [1, 2, 3, 4, 5], "children": boost},
        {"name": "clipInfo", "x": -58, "y": -101, "visible": False, "children": [
            {"shape": [{"circle": [0, 0, 11], "fill": "#ffffff",
                        "line": {"width": 2, "color": "#3a6fb8"}},
                       {"rect": [-1.5, -2, 3, 8], "fill": "#3a6fb8"},
                       {"circle": [0, -6, 2], "fill": "#3a6fb8"}]}]},
        text("txtTitle", [-84, 33, 168, 38], 14, color="#2b2b2b", bold=True, multiline=True,
             wordWrap=True),
        text("txtInfo", [-84, 70, 168, 17], 11, color="#5a5a5a"),
        {"name": "btnAction", "x": -70, "y": 86, "symbol": "mcPlaylistActionButton"},
    ]
    return {"frames": len(CARD_LABELS), "labels": {l: i for i, l in enumerate(CARD_LABELS, 1)},
            "stops": list(range(1, len(CARD_LABELS) + 1)), "children": children}


def price_icon(labels, text_colour="#ffffff"):
    art = {
        "FREE": [{"circle": [10, 10, 10], "fill": "#3d8f3d"},
                 {"polygon": [7, 5, 15, 10, 7, 15], "fill": "#ffffff"}],
        # The header's token and coin, so that a price reads as the currency it takes.
        "TOKEN": [{"circle": [10, 10, 10], "fill": "#3d8fe0",
                   "line": {"width": 2, "color": "#ffffff"}},
                  {"path": "M 5 6 L 15 6 M 10 6 L 10 16",
                   "line": {"width": 2.5, "color": "#ffffff"}}],
        "COIN": [{"circle": [10, 10, 10], "fill": "#e0b020",
                  "line": {"width": 2, "color": "#fff2b0"}},
                 {"circle": [10, 10, 6], "fill": "#f2cf4a"},
                 {"path": "M 10 6 L 10 14", "line": {"width": 2, "color": "#a07810"}}],
        "MASTER": [{"polygon": [10, 0, 20, 10, 10, 20, 0, 10], "fill": "#c070ff"}],
    }
    children = [{"from": i, "to": i, "shape": art[l]} for i, l in enumerate(labels, 1)]
    children.append({"name": "tf", "mouseEnabled": False,
                     "text": {"box": [22, 0, 40, 20], "size": 13, "bold": True,
                              "color": text_colour, "align": "left"}})
    return {"labels": {l: i for i, l in enumerate(labels, 1)},
            "stops": list(range(1, len(labels) + 1)), "children": children}


def arrow(left):
    """Frame 1: the touch hint; frames OUT, OVER, DOWN: the desktop page button, drawn inward
    of the origin that the controller places at the strip's edge."""
    d = 1 if left else -1
    hint = {"path": "M %d -14 L %d 0 L %d 14" % (d * 18, d * 8, d * 18),
            "line": {"width": 5, "color": "#ffffff", "alpha": 0.8}}
    cx = 52 * d

    def disc(fill):
        return [{"circle": [cx, 0, 20], "fill": fill, "line": {"width": 3, "color": "#ffffff"}},
                {"path": "M %d -9 L %d 0 L %d 9" % (cx + 4 * d, cx - 5 * d, cx + 4 * d),
                 "line": {"width": 4, "color": "#ffffff"}}]
    return {"labels": {"TOUCH": 1, "OUT": 2, "OVER": 3, "DOWN": 4}, "stops": [1, 2, 3, 4],
            "children": [
                {"from": 1, "to": 1, "shape": [{"circle": [d * 14, 0, 20],
                                                "fill": {"color": "#000000", "alpha": 0.35}},
                                               hint]},
                {"from": 2, "to": 2, "shape": disc("#3d6fb5")},
                {"from": 3, "to": 3, "shape": disc("#5d8fd5")},
                {"from": 4, "to": 4, "shape": disc("#2d4f85")},
            ]}


def strip(name, y, height):
    return {"name": name, "y": y, "children": [
        {"name": "the_mask", "shape": {"rect": [0, -height / 2, 800, height], "fill": "#000000"}},
        {"name": "container_playlists", "mask": "the_mask", "children": []},
        {"name": "leftArrow", "symbol": "mcScrollArrowLeft", "visible": False},
        {"name": "rightArrow", "symbol": "mcScrollArrowRight", "x": 800, "visible": False},
    ]}


def selector():
    return {"children": [
        {"name": "band", "shape": [
            {"rect": [-400, -240, 800, 42], "fill": {"color": "#000000", "alpha": 0.35}},
            {"rect": [-400, -7, 800, 2], "fill": {"color": "#ffffff", "alpha": 0.12}}]},
        text("txtTitle", [-250, -234, 500, 30], 20, bold=True),
        # Two rows of cards between the title band (42 high) and the screen's bottom edge, each
        # card clear of the band and of the other row.
        strip("scroller", -95, 196),
        strip("jukebox", 103, 196),
        {"name": "container_equalizer", "x": 0, "y": 224, "children": []},
        text("txtMaintenance", [-300, -80, 600, 160], 18, html=True, multiline=True,
             wordWrap=True),
        {"name": "btnAll", "symbol": "mcSelectorAllButton", "x": 320, "y": -219},
        {"name": "btnPrivate", "symbol": "mcSelectorPrivateButton", "x": 240, "y": -219},
        {"name": "btnClose", "symbol": "mcPopupCloseButton", "x": 376, "y": -219},
        {"name": "container_hud", "x": -394, "y": -238, "children": []},
    ]}


def round_icon_button(art):
    def disc(fill):
        return [{"circle": [0, 0, 16], "fill": fill, "line": {"width": 2, "color": "#ffffff"}}]
    return {"labels": BUTTON_STATES, "stops": [1, 2, 3], "children": [
        {"name": "bg", "to": 1, "shape": disc("#3d6fb5")},
        {"name": "bg", "from": 2, "to": 2, "shape": disc("#5d8fd5")},
        {"name": "bg", "from": 3, "to": 3, "shape": disc("#2d4f85")},
        {"name": "art", "mouseEnabled": False, "shape": art},
        {"name": "__label", "mouseEnabled": False, "visible": False,
         "text": {"box": [-1, -1, 1, 1], "size": 1}},
    ]}


def all_playlists():
    return {"children": [
        {"name": "bg", "shape": [
            rrect(-380, -222, 760, 444, 26, {"color": "#000000", "alpha": 0.3}),
            rrect(-380, -226, 760, 444, 26, vgrad("#fdfbf5", "#e4ddc8", [-380, -226, 760, 444]),
                  {"width": 3, "color": "#3d3323"}),
            rrect(-370, -218, 740, 42, 16, "#3d6fb5"),
            rrect(-360, -166, 420, 34, 17, "#ffffff", {"width": 2, "color": "#9a8f78"}),
            rrect(-360, -124, 420, 298, 14, {"color": "#ffffff", "alpha": 0.55}),
            rrect(76, -166, 290, 378, 14, {"color": "#3d3323", "alpha": 0.08}),
            {"circle": [42, -149, 9], "line": {"width": 3, "color": "#9a8f78"}},
            {"path": "M 48 -143 L 56 -135", "line": {"width": 4, "color": "#9a8f78"}},
        ]},
        text("txtTitle", [-340, -213, 680, 30], 20, bold=True, html=True),
        {"name": "txtInput", "text": {"box": [-346, -161, 380, 24], "size": 15,
                                      "color": "#2b2b2b", "align": "left", "input": True}},
        {"name": "btnClose", "symbol": "mcPopupCloseButton", "x": 352, "y": -197},
        text("txtLoading", [-350, -20, 400, 30], 16, color="#5a5a5a"),
        text("txtPlaylistDefault", [90, -80, 262, 200], 16, color="#5a5a5a", multiline=True,
             wordWrap=True),
        {"name": "the_mask", "shape": {"rect": [-356, -118, 390, 268], "fill": "#000000"}},
        {"name": "scroller", "x": -356, "y": -114, "mask": "the_mask", "children": [
            {"name": "container_lines", "children": []}]},
        {"name": "scrollTrack", "x": 0, "y": 0, "mouseEnabled": False, "shape":
            rrect(45, -118, 8, 286, 4, {"color": "#3d3323", "alpha": 0.15})},
        {"name": "scrollBtn", "x": -35, "y": -90, "buttonMode": True, "children": [
            {"shape": rrect(76, -28, 16, 56, 8, "#3d6fb5", {"width": 2, "color": "#ffffff"})}]},
        {"name": "container_playlist", "x": 221, "y": 23, "children": []},
    ]}


def picker_line():
    return {"children": [
        {"name": "bg", "shape": [rrect(0, 0, 384, 37, 10, "#ffffff",
                                       {"width": 1, "color": "#d8cfb8"})]},
        {"name": "container_pic", "x": 22, "y": 18.5, "children": []},
        text("txtPseudo", [44, 8, 260, 22], 14, color="#2b2b2b", align="left", bold=True),
        {"name": "icon", "symbol": "mcPlaylistPriceIcon", "x": 316, "y": 8.5},
    ]}


def track_preview():
    labels = ["NONE", "ITUNES", "SPOTIFY", "DEEZER"]
    badge_colours = {"ITUNES": "#ea4cc0", "SPOTIFY": "#1db954", "DEEZER": "#a238ff"}
    names = {"ITUNES": "iTunes", "SPOTIFY": "Spotify", "DEEZER": "Deezer"}
    children = [{"name": "bg", "shape": [
        rrect(-64, -60, 128, 128, 12, SHADOW),
        rrect(-64, -64, 128, 128, 12, vgrad("#3a6fb8", "#1d2a3a", [-64, -64, 128, 128]),
              {"width": 2, "color": "#ffffff"})] + note(0, 0, "#ffffff", 0.35)},
        {"name": "container_preview", "children": []},
        {"name": "over", "labels": ONE_FRAME_BUTTON, "buttonMode": True, "children": [
            {"shape": {"rect": [-64, -64, 128, 128], "fill": {"color": "#ffffff",
                                                              "alpha": 0.01}}}]},
        # The track's name across the picture's lower edge, above the store badge.
        {"name": "captionBand", "mouseEnabled": False, "shape": {
            "rect": [-62, 22, 124, 22], "fill": {"color": "#000000", "alpha": 0.7}}},
        text("txtTitle", [-60, 24, 120, 18], 11, bold=True),
        # Shown on the card whose extract plays: a lit frame and a sound-bars sign.
        {"name": "playing", "visible": False, "mouseEnabled": False, "children": [
            {"shape": [rrect(-65, -65, 130, 130, 13, {"color": "#ffd54a", "alpha": 0},
                             {"width": 4, "color": "#ffd54a"}),
                       {"circle": [44, -44, 15], "fill": "#ffd54a"}]
             + [{"rect": [36 + 6 * b, -50 + h, 4, 12 - h], "fill": "#1d2a3a"}
                for b, h in enumerate([6, 0, 3])]}]}]
    for i, label in enumerate(labels[1:], 2):
        lang_frames = []
        for f, (lang, word) in enumerate([("en", "Listen on"), ("fr", "Écouter sur")], 1):
            lang_frames.append({"from": f, "to": f, "name": "tf", "mouseEnabled": False,
                                "text": {"box": [-60, -8, 120, 16], "size": 10, "bold": True,
                                         "color": "#ffffff", "align": "center",
                                         "text": "%s %s" % (word, names[label])}})
        children.append({"name": "badge", "from": i, "to": i, "x": 0, "y": 54,
                         "buttonMode": True, "labels": {"en": 1, "fr": 2}, "stops": [1, 2],
                         "frames": 2,
                         "children": [{"shape": rrect(-62, -9, 124, 18, 9,
                                                      badge_colours[label])}] + lang_frames})
    return {"frames": 4, "labels": {l: i for i, l in enumerate(labels, 1) if l != "NONE"},
            "stops": [1, 2, 3, 4], "children": children}


def track_preview_scroller():
    return {"children": [
        {"name": "the_mask", "shape": {"rect": [0, 0, 800, 150], "fill": "#000000"}},
        # Solid enough that nothing of the game below shows between the cards.
        {"name": "band", "shape": {"rect": [0, 0, 800, 150],
                                   "fill": {"color": "#0e1a2e", "alpha": 0.92}}},
        {"name": "container_items", "y": 75, "mask": "the_mask", "children": []},
        {"name": "leftArrow", "symbol": "mcScrollArrowLeft", "y": 75, "visible": False},
        {"name": "rightArrow", "symbol": "mcScrollArrowRight", "x": 800, "y": 75,
         "visible": False},
    ]}


def main():
    symbols = {
        "mcPlaylistIcon": price_icon(["TOKEN", "COIN", "MASTER"]),
        "mcPlaylistPriceIcon": price_icon(["FREE", "TOKEN", "COIN", "MASTER"], "#2b2b2b"),
        "mcPlaylistActionButton": action_button(),
        "mcPlaylistView": playlist_card(),
        "mcPopupPlaylists": {"children": [
            {"name": "bg", "shape": {"rect": [-400, -240, 800, 480],
                                     "fill": vgrad("#24406b", "#0e1a2e", [-400, -240, 800, 480])}},
            {"name": "container_carousel", "children": []}]},
        "mcPlaylistSelector": selector(),
        "mcSelectorAllButton": round_icon_button(
            [{"rect": [-8, -7 + 6 * i, 16, 3], "fill": "#ffffff"} for i in range(3)]),
        "mcSelectorPrivateButton": round_icon_button(
            [{"roundRect": [-7, -3, 14, 10, 2], "fill": "#ffffff"},
             {"path": "M -4 -3 L -4 -6 Q -4 -10 0 -10 Q 4 -10 4 -6 L 4 -3",
              "line": {"width": 2, "color": "#ffffff"}}]),
        "mcScrollArrowLeft": arrow(True),
        "mcScrollArrowRight": arrow(False),
        "mcPopupAllPlaylists": all_playlists(),
        "mcItemPickerLine": picker_line(),
        "mcTrackPreview": track_preview(),
        "mcTrackPreviewScroller": track_preview_scroller(),
    }
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "data", "symbols", "lists.json")
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"symbols": symbols}, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
