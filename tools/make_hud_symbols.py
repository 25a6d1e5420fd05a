#!/usr/bin/env python3
"""Writes data/symbols/hud.json: the header widgets, the tooltip, the achievement banner and
the popups of the way into a game that go with them (deterministic output)."""
import json
import os

WHITE = "#ffffff"
INK = "#2b2b2b"
PILL = "#24324a"
PILL_LINE = {"width": 2, "color": "#8fa6c8"}


def rect(x, y, w, h, fill, line=None, r=None):
    item = {"roundRect": [x, y, w, h, r]} if r else {"rect": [x, y, w, h]}
    item["fill"] = fill
    if line:
        item["line"] = line
    return item


def circle(x, y, r, fill, line=None):
    item = {"circle": [x, y, r]}
    if fill:
        item["fill"] = fill
    if line:
        item["line"] = line
    return item


def path(d, color=WHITE, width=2.5, fill=None):
    item = {"path": d, "line": {"width": width, "color": color}}
    if fill:
        item["fill"] = fill
    return item


def text(name, box, size, color=WHITE, align="center", bold=False, **more):
    t = {"box": box, "size": size, "color": color, "align": align, "bold": bold}
    t.update(more)
    return {"name": name, "mouseEnabled": False, "text": t}


def zone(w, h):
    return {"name": "zone", "shape": rect(0, 0, w, h, {"color": "#000000", "alpha": 0})}


def framed(labels, art):
    """A clip with one stopped frame per label, `art(label)` giving its shapes."""
    children = [{"name": "art", "from": i, "to": i, "shape": art(label)}
                for i, label in enumerate(labels, 1)]
    return {"labels": {l: i for i, l in enumerate(labels, 1)},
            "stops": list(range(1, len(labels) + 1)), "frames": len(labels),
            "children": children}


def new_marker(x, y):
    return {"name": "_new", "symbol": "mcHUDNew", "x": x, "y": y}


def icon_button(icon, colour="#3d6fb5", extra=()):
    """A round header button of 36 x 36 with the frames "OUT", "OVER" and "DOWN"."""
    looks = [colour, "#5a8ad6", "#2a4f86"]
    children = []
    for i, fill in enumerate(looks, 1):
        children.append({"name": "bg", "from": i, "to": i,
                         "shape": circle(20, 20, 16 if i < 3 else 15, fill,
                                         {"width": 2, "color": WHITE})})
    children.extend(icon)
    children.extend(extra)
    children.append(zone(40, 40))
    return {"labels": {"OUT": 1, "OVER": 2, "DOWN": 3}, "stops": [1, 2, 3],
            "children": children}


def shape(name, art):
    return {"name": name, "mouseEnabled": False, "shape": art}


def popup_frame(w, h, title_colour="#3d6fb5"):
    return {"name": "bg", "shape": [
        {"roundRect": [-w / 2, -h / 2, w, h, 28],
         "fill": {"linear": [{"color": "#fdfbf5"}, {"color": "#e4ddc8"}],
                  "box": [-w / 2, -h / 2, w, h, 90]},
         "line": {"width": 3, "color": "#3d3323"}},
        {"roundRect": [-w / 2 + 10, -h / 2 + 8, w - 20, 40, 18], "fill": title_colour}]}


def popup_title(w, h):
    return {"name": "txtTitle", "text": {"box": [-w / 2 + 40, -h / 2 + 13, w - 80, 30],
                                         "size": 17, "color": WHITE, "bold": True,
                                         "align": "center", "html": True}}


def close_button(w, h):
    return {"name": "btnClose", "symbol": "mcPopupCloseButton", "x": w / 2 - 22,
            "y": -h / 2 + 28}


def countdown(size=12, colour=WHITE, digit=None):
    """`tfH`, `tfM` and `tfS` side by side with colons between them; hours grow leftwards."""
    digit = digit or size * 0.66
    w = 2 * digit + 2
    sep = size * 0.45
    h = size + 8
    children = [text("tfH", [-w, 0, 2 * w, h], size, colour, "right", True),
                text("sep1", [w - 2, 0, sep, h], size, colour, bold=True, text=":"),
                text("tfM", [w + sep, 0, w, h], size, colour, bold=True),
                text("sep2", [2 * w + sep, 0, sep, h], size, colour, bold=True, text=":"),
                text("tfS", [2 * w + 2 * sep, 0, w, h], size, colour, bold=True)]
    # The hours field is right-aligned from x 0 to w, whatever its width.
    children[0]["text"]["box"] = [-w, 0, 2 * w, h]
    return children


TOKEN_ICON = [circle(17, 20, 12, "#3d8fe0", {"width": 2, "color": WHITE}),
              path("M 11 15 L 23 15 M 17 15 L 17 27", WHITE, 3)]
COIN_ICON = [circle(17, 20, 12, "#e0b020", {"width": 2, "color": "#fff2b0"}),
             circle(17, 20, 7, "#f2cf4a"),
             path("M 17 15 L 17 25", "#a07810", 2.5)]


def hud_credits():
    children = [shape("pill", rect(2, 4, 104, 32, PILL, PILL_LINE, 16))] + \
        [shape("icon%d" % i, art) for i, art in enumerate(TOKEN_ICON)]
    children.append(text("tf", [32, 5, 70, 20], 15, bold=True))
    children.append({"name": "countDown", "x": 42, "y": 20, "children": countdown(9, "#bcd0ee")})
    children.append(zone(110, 40))
    return {"children": children}


def hud_coins():
    children = [shape("pill", rect(2, 4, 84, 32, PILL, PILL_LINE, 16))] + \
        [shape("icon%d" % i, art) for i, art in enumerate(COIN_ICON)]
    children.append(text("tf", [32, 11, 52, 20], 15, bold=True))
    children.append(zone(88, 40))
    return {"children": children}


def gauge_frames(count=12, w=52):
    """Frame 1 is the top level; frames 2 and up fill the bar from empty to nearly full."""
    children = []
    for f in range(1, count + 1):
        art = [rect(0, 0, w, 8, "#0f1826", {"width": 1, "color": "#8fa6c8"}, 4)]
        if f == 1:
            art.append(rect(0, 0, w, 8, "#f2cf4a", None, 4))
        elif f > 2:
            art.append(rect(0, 0, w * (f - 2) / (count - 1), 8, "#49c46a", None, 4))
        children.append({"name": "bar", "from": f, "to": f, "shape": art})
    return {"frames": count, "stops": list(range(1, count + 1)), "children": children}


def hud_xp():
    star = "M 18 7 L 21.5 15 L 30 15.5 L 23.5 21 L 25.5 29.5 L 18 25 L 10.5 29.5 L 12.5 21 " \
           "L 6 15.5 L 14.5 15 Z"
    return {"children": [
        shape("pill", rect(2, 4, 96, 32, PILL, PILL_LINE, 16)),
        shape("star", {"path": star, "fill": "#f2cf4a", "line": {"width": 1.5, "color": WHITE}}),
        text("txtLevel", [6, 13, 24, 14], 10, "#5a3e00", bold=True),
        text("txtLevelLabel", [36, 5, 58, 14], 9, "#bcd0ee", "left", True),
        {"name": "clipMask", "symbol": "mcHUDXPGauge", "x": 36, "y": 21},
        zone(100, 40),
    ]}


def hud_connection():
    return {"children": [
        shape("pill", rect(2, 5, 146, 30, "#c0392b", {"width": 2, "color": "#ffd0c8"}, 15)),
        shape("mark", [circle(18, 20, 9, WHITE), path("M 18 14 L 18 21", "#c0392b", 3),
                       circle(18, 24.5, 1.6, "#c0392b")]),
        text("tf", [30, 8, 114, 24], 11, bold=True, html=True, multiline=True, wordWrap=True),
        zone(150, 40),
    ]}


def hud_playlist_name():
    return {"children": [
        shape("pill", rect(2, 4, 196, 32, PILL, PILL_LINE, 16)),
        text("txtMode", [10, 4, 180, 12], 9, "#f2cf4a", bold=True),
        text("tf", [10, 16, 180, 18], 13, bold=True),
        zone(200, 40),
    ]}


def hud_survey():
    looks = ["#8e44ad", "#a862c4", "#6c3085"]
    children = [{"name": "bg", "from": i, "to": i,
                 "shape": rect(2, 6, 76, 28, fill, {"width": 2, "color": WHITE}, 14)}
                for i, fill in enumerate(looks, 1)]
    children.append(text("__label", [6, 12, 68, 18], 12, bold=True))
    children.append(zone(80, 40))
    return {"labels": {"OUT": 1, "OVER": 2, "DOWN": 3}, "stops": [1, 2, 3],
            "children": children}


def icons():
    people = [circle(16, 15, 4, WHITE), path("M 9 28 Q 16 17 23 28", WHITE, 3),
              path("M 26 14 L 26 22 M 22 18 L 30 18", "#f2cf4a", 2.5)]
    cup = [path("M 13 12 L 27 12 L 25 21 Q 20 25 15 21 Z", WHITE, 2, "#f2cf4a"),
           path("M 20 24 L 20 28 M 15 29 L 25 29", WHITE, 2.5)]
    podium = [rect(11, 20, 6, 9, WHITE), rect(17, 14, 6, 15, "#f2cf4a"), rect(23, 23, 6, 6, WHITE)]
    medal = [path("M 15 10 L 20 18 L 25 10", "#e74c3c", 3), circle(20, 23, 6, "#f2cf4a",
                                                                    {"width": 1.5, "color": WHITE})]
    gear = [circle(20, 20, 8, None, {"width": 4, "color": WHITE}),
            path("M 20 8 L 20 11 M 20 29 L 20 32 M 8 20 L 11 20 M 29 20 L 32 20 "
                 "M 11.5 11.5 L 13.6 13.6 M 26.4 26.4 L 28.5 28.5 M 11.5 28.5 L 13.6 26.4 "
                 "M 26.4 13.6 L 28.5 11.5", WHITE, 3)]
    full = [path("M 11 16 L 11 11 L 16 11 M 24 11 L 29 11 L 29 16 M 29 24 L 29 29 L 24 29 "
                 "M 16 29 L 11 29 L 11 24", WHITE, 2.5)]
    help_ = [path("M 15 15 Q 15 10 20 10 Q 25 10 25 15 Q 25 19 20 20 L 20 23", WHITE, 3),
             circle(20, 28, 1.8, WHITE)]
    buddies = [circle(15, 16, 4, WHITE), circle(25, 16, 4, WHITE),
               path("M 8 28 Q 15 18 20 26 Q 25 18 32 28", WHITE, 2.5)]
    return people, cup, podium, medal, gear, full, help_, buddies


def speaker(on):
    art = [path("M 10 17 L 15 17 L 21 11 L 21 29 L 15 23 L 10 23 Z", WHITE, 2, WHITE)]
    if on:
        art.append(path("M 25 15 Q 28 20 25 25 M 28 12 Q 33 20 28 28", WHITE, 2))
    else:
        art.append(path("M 25 15 L 31 25 M 31 15 L 25 25", "#ff8a7a", 2.5))
    return art


def door(label):
    colour = WHITE if label == "NORMAL" else "#ffd36a"
    return [path("M 14 10 L 26 10 L 26 30 L 14 30 Z", colour, 2.5),
            path("M 19 20 L 33 20 M 29 16 L 33 20 L 29 24", colour, 2.5)]


def tooltip():
    def skin(label):
        fill = "#fff8d6" if label == "NORMAL" else "#ffe0d8"
        line = "#3d3323" if label == "NORMAL" else "#c0392b"
        return rect(-65, -35, 130, 70, fill, {"width": 1.5, "color": line}, 10)

    bg = framed(["NORMAL", "WARNING"], skin)
    return {"children": [
        dict(bg, name="bg", mouseEnabled=False),
        {"name": "clipText", "mouseEnabled": False, "children": [
            text("tf", [-65, -35, 130, 70], 12, INK, html=True, multiline=True,
                 wordWrap=True)]},
    ]}


CATEGORIES = ["DIPLOME", "BUZZER", "GLOVE", "CAT", "CUP"]
CATEGORY_COLOURS = {"DIPLOME": "#3d6fb5", "BUZZER": "#c0392b", "GLOVE": "#e67e22",
                    "CAT": "#8e44ad", "CUP": "#d4a017"}


def badge():
    """Frame 1 is the blank badge, then one frame per category, the title on each."""
    labels = ["BLANK"] + CATEGORIES
    children = []
    for i, label in enumerate(labels, 1):
        fill = CATEGORY_COLOURS.get(label, "#7f8c8d")
        # The ribbon's tails lean back in depth, hung from the disc's lower edge: the banner's
        # own projection keeps them square to the badge wherever it sits on the screen.
        children.append({"name": "ribbon", "from": i, "to": i, "y": 26, "rotationX": 55,
                         "mouseEnabled": False, "shape": [
                             path("M -22 0 L -32 30 L -15 24 L -8 36 L 0 8 L 8 36 L 15 24 "
                                  "L 32 30 L 22 0", WHITE, 2, fill)]})
        children.append({"name": "art", "from": i, "to": i, "shape": [
            circle(0, 0, 34, fill, {"width": 4, "color": "#f2cf4a"}),
            circle(0, 0, 25, None, {"width": 2, "color": WHITE})]})
    children.append(text("tf", [-28, -12, 56, 24], 9, bold=True, html=True,
                         multiline=True, wordWrap=True))
    children.append({"name": "lock", "mouseEnabled": False, "shape": [
        rect(-9, -2, 18, 14, "#2b2b2b", {"width": 1.5, "color": WHITE}, 3),
        path("M -5 -2 L -5 -7 Q 0 -13 5 -7 L 5 -2", WHITE, 2.5)]})
    return {"labels": {l: i for i, l in enumerate(labels, 1) if l != "BLANK"},
            "stops": list(range(1, len(labels) + 1)), "frames": len(labels),
            "children": children}


def notifier():
    return {"children": [
        shape("bg", [rect(-300, 0, 300, 96, "#24324a", {"width": 3, "color": "#f2cf4a"}, 18)]),
        {"name": "anim", "x": -250, "y": 48, "mouseEnabled": False, "children": [
            shape("rays", [path("M -44 0 L 44 0 M 0 -44 L 0 44 M -31 -31 L 31 31 "
                                "M -31 31 L 31 -31", "#f2cf4a", 3)])]},
        {"name": "container_badge", "x": -250, "y": 44, "mouseEnabled": False,
         "children": []},
        text("txtTitle", [-196, 8, 186, 22], 13, "#f2cf4a", "left", True, html=True),
        text("txtBadgeTitle", [-196, 30, 186, 24], 15, WHITE, "left", True, html=True),
        {"name": "clipDesc", "mouseEnabled": False, "children": [
            text("tf", [-196, 56, 186, 34], 11, "#bcd0ee", "left", html=True, multiline=True,
                 wordWrap=True)]},
    ]}


def price_button():
    looks = [("OUT", "#3d8f3d"), ("OVER", "#58b558"), ("DOWN", "#2a6a2a"), ("INACTIVE", "#9a9a9a")]
    children = [{"name": "bg", "from": i, "to": i,
                 "shape": rect(0, 0, 150, 64, fill, {"width": 2, "color": WHITE}, 16)}
                for i, (_, fill) in enumerate(looks, 1)]
    children.append(text("__label", [5, 5, 140, 22], 13, bold=True))
    children.append({"name": "panel", "mouseEnabled": False,
                     "shape": rect(20, 30, 110, 28, "#fdfbf5", None, 12)})
    children.append({"name": "icon", "symbol": "mcPriceIcon", "x": 28, "y": 34,
                     "mouseEnabled": False})
    children.append(text("tf", [54, 33, 70, 22], 15, INK, "left", True))
    return {"labels": {l: i for i, (l, _) in enumerate(looks, 1)},
            "stops": list(range(1, len(looks) + 1)), "children": children}


def price_icon():
    def art(label):
        if label == "COIN":
            return [circle(10, 10, 10, "#e0b020", {"width": 1.5, "color": "#a07810"}),
                    circle(10, 10, 5, "#f2cf4a")]
        return [circle(10, 10, 10, "#3d8fe0", {"width": 1.5, "color": "#1f5a9a"}),
                path("M 5 6 L 15 6 M 10 6 L 10 16", WHITE, 2.5)]
    return framed(["COIN", "TOKEN"], art)


def popup_unlock():
    w, h = 420, 260
    return {"children": [
        popup_frame(w, h), popup_title(w, h), close_button(w, h),
        shape("pictureBg", [rect(-31, -76, 62, 62, WHITE, {"width": 2, "color": "#3d6fb5"}, 8),
                            path("M -6 -30 L -6 -58 L 12 -62 L 12 -36", "#3d6fb5", 3),
                            circle(-10, -30, 5, "#3d6fb5"), circle(8, -36, 5, "#3d6fb5")]),
        {"name": "container_playlist", "x": -27, "y": -72, "children": []},
        {"name": "btnUnlock1", "symbol": "mcPriceButton", "x": -165, "y": 0},
        {"name": "btnUnlock2", "symbol": "mcPriceButton", "x": 15, "y": 0},
        {"name": "btnHelp", "symbol": "mcHelpButton", "x": 0, "y": 98},
    ]}


def help_button():
    return {"children": [shape("disc", circle(0, 0, 13, "#3d6fb5", {"width": 2, "color": WHITE})),
                         text("q", [-10, -10, 20, 20], 14, bold=True, text="?")]}


def popup_no_credit():
    w, h = 460, 300
    children = [popup_frame(w, h, "#c0392b"), popup_title(w, h), close_button(w, h),
                {"name": "txtMessage", "text": {"box": [-200, -96, 400, 50], "size": 15,
                                                 "color": INK, "align": "center",
                                                 "multiline": True, "wordWrap": True,
                                                 "html": True}},
                {"name": "countDown", "from": 1, "to": 1, "x": -72, "y": -44,
                 "children": [shape("panel", rect(-18, -4, 180, 48, "#24324a", None, 14))] +
                 countdown(28)},
                {"name": "clipCampaign", "symbol": "mcNoCreditCampaign", "x": 170, "y": -40},
                {"name": "txtInviteFriendsMessage",
                 "text": {"box": [-200, 20, 400, 46], "size": 13, "color": INK,
                          "align": "center", "multiline": True, "wordWrap": True,
                          "html": True}},
                {"name": "btnFacebookConnect", "symbol": "mcPopupButtonWide", "x": -100,
                 "y": 80},
                {"name": "btnInviteFriends", "symbol": "mcPopupButtonWide", "x": -100, "y": 80}]
    return {"labels": {"TOKEN": 1, "COIN": 2}, "stops": [1, 2], "frames": 2,
            "children": children}


def campaign_badge():
    return {"children": [shape("disc", circle(0, 0, 34, "#e74c3c", {"width": 3, "color": WHITE})),
                         text("tf", [-28, -14, 56, 28], 11, bold=True, html=True,
                              multiline=True, wordWrap=True)]}


def wide_button():
    looks = ["#3d6fb5", "#5a8ad6", "#2a4f86"]
    children = [{"name": "bg", "from": i, "to": i,
                 "shape": rect(0, 0, 200, 40, fill, {"width": 2, "color": WHITE}, 16)}
                for i, fill in enumerate(looks, 1)]
    children.append(text("__label", [6, 9, 188, 24], 14, bold=True))
    return {"labels": {"OUT": 1, "OVER": 2, "DOWN": 3}, "stops": [1, 2, 3],
            "children": children}


def popup_join():
    w, h = 460, 300
    return {"children": [
        popup_frame(w, h), popup_title(w, h), close_button(w, h),
        text("txtCodeLabel", [-200, -92, 400, 20], 14, INK, bold=True),
        {"name": "bgCode", "x": -148, "y": -66,
         "shape": rect(0, 0, 200, 40, WHITE, {"width": 2, "color": "#3d6fb5"}, 12)},
        {"name": "txtCode", "x": -148, "y": -66,
         "text": {"box": [6, 6, 188, 30], "size": 20, "color": INK, "align": "center",
                  "input": True, "selectable": True, "bold": True}},
        {"name": "btnOk", "symbol": "mcPopupButton", "x": 64, "y": -66},
        {"name": "btnPlay", "symbol": "mcPopupButton", "x": -60, "y": 40},
        text("txtTip", [-200, -16, 400, 50], 13, "#3d3323", html=True, multiline=True,
             wordWrap=True),
        {"name": "clipCreate", "symbol": "mcJoinCreateLink", "x": 0, "y": 100},
    ]}


def create_link():
    return {"children": [
        text("txtLabel", [-200, -14, 400, 18], 12, "#3d3323", html=True),
        text("txtLink", [-200, 4, 400, 20], 13, "#3d6fb5", bold=True, html=True),
        {"name": "hit", "shape": rect(-200, -14, 400, 40, {"color": "#000000", "alpha": 0})},
    ]}


def main():
    people, cup, podium, medal, gear, full, help_, buddies = icons()
    s = {}
    s["mcHUDNew"] = {"children": [shape("dot", circle(0, 0, 6, "#e74c3c",
                                                      {"width": 1.5, "color": WHITE}))]}
    s["mcHUDCredits"] = hud_credits()
    s["mcHUDCoins"] = hud_coins()
    s["mcHUDXPGauge"] = gauge_frames()
    s["mcHUDXP"] = hud_xp()
    s["mcHUDConnection"] = hud_connection()
    s["mcHUDPlaylistName"] = hud_playlist_name()
    s["mcHUDSurvey"] = hud_survey()
    s["mcHUDFriends"] = icon_button([shape("art", people)], "#3b5998")
    s["mcHUDTournament"] = icon_button([shape("art", cup)], "#8e44ad", [new_marker(32, 8)])
    s["mcHUDTopRanking"] = icon_button([shape("art", podium)], "#16a085", [new_marker(32, 8)])
    s["mcHUDAchievements"] = icon_button(
        [shape("art", medal)], "#d35400",
        [new_marker(32, 8),
         text("txtPercent", [20, 27, 24, 12], 8, bold=True, background=True,
              backgroundColor="#24324a")])
    s["mcHUDSystem"] = icon_button([shape("art", gear)], "#34495e")
    s["mcHUDFullScreen"] = icon_button([shape("art", full)], "#34495e")
    s["mcHUDTuto"] = icon_button([shape("art", help_)], "#27ae60")
    s["mcHUDBuddies"] = icon_button([shape("art", buddies)], "#2980b9")
    s["mcHUDSoundIcon"] = framed(["ON", "OFF"], speaker)
    s["mcHUDSound"] = icon_button([{"name": "icon", "symbol": "mcHUDSoundIcon",
                                    "mouseEnabled": False}], "#34495e")
    s["mcHUDDisconnectIcon"] = framed(["NORMAL", "WARNING"], door)
    s["mcHUDDisconnect"] = icon_button([{"name": "icon", "symbol": "mcHUDDisconnectIcon",
                                         "mouseEnabled": False}], "#b5483d")
    s["mcTooltip"] = tooltip()
    s["mcAchievementBadge"] = badge()
    s["mcAchievementNotifier"] = notifier()
    s["mcPriceIcon"] = price_icon()
    s["mcPriceButton"] = price_button()
    s["mcHelpButton"] = help_button()
    s["mcPopupUnlockPlaylist"] = popup_unlock()
    s["mcPopupButtonWide"] = wide_button()
    s["mcNoCreditCampaign"] = campaign_badge()
    s["mcPopupNoCredit"] = popup_no_credit()
    s["mcNoCreditBuzzer"] = {"children": [
        shape("panel", rect(-10, -4, 170, 48, "#2f9e44", {"width": 2, "color": WHITE}, 14)),
        shape("tick", path("M 55 20 L 72 34 L 100 6", WHITE, 6))]}
    s["mcJoinCreateLink"] = create_link()
    s["mcPopupJoinPrivateGame"] = popup_join()
    out = os.path.join(os.path.dirname(__file__), "..", "data", "symbols", "hud.json")
    with open(out, "w") as f:
        json.dump({"symbols": s}, f, indent=1, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
