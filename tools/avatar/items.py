"""What the avatars can wear: every art of both definitions, the pictures and models they name,
the item library (face clips and item icons), the definitions and the catalogue."""

import json
import os

import arts3d
import clothes as C
import faces

T = C.top
B = C.bottoms


def tops(sex):
    if sex == "M":
        return [
            ("top_M_tee_red", "ATOP_M_TEE_RED", 5, 0xE5483B, T(0xE5483B, trim=0xB8302A)),
            ("top_M_tee_star", "ATOP_M_TEE_STAR", 5, 0x2F7DE1,
             T(0x2F7DE1, emblem=C.logo("star", 0xFFD23F))),
            ("top_M_stripes", "ATOP_M_STRIPES", 5, 0x2BB673,
             T(0xF5F5F0, pattern=C.stripes(0x2BB673, 0.09, 0.5))),
            ("top_M_polo", "ATOP_M_POLO", 4, 0xF6C945,
             T(0xF6C945, neck="v", trim=0xFFFFFF)),
            ("top_M_hoodie", "ATOP_M_HOODIE", 4, 0x8E9AAF,
             T(0x8E9AAF, sleeve=0.97, neck="high", trim=0x6C7890,
               emblem=C.pocket(0x7A869C))),
            ("top_M_check", "ATOP_M_CHECK", 4, 0xC0392B,
             T(0xC0392B, sleeve=0.97, pattern=C.checks(0x1B1B3A), neck="v", trim=0x8A2A20)),
            ("top_M_tank", "ATOP_M_TANK", 3, 0xFF8C32, T(0xFF8C32, sleeve=0.0, neck="scoop")),
            ("top_M_sweater", "ATOP_M_SWEATER", 4, 0x27408B,
             T(0x27408B, sleeve=0.97, trim=0xE9E9E9,
               emblem=C.logo("band", 0xE9E9E9, v=0.58, size=0.1))),
            ("top_M_jacket", "ATOP_M_JACKET", 3, 0x2D2D33,
             T(0x2D2D33, sleeve=0.97, neck="v", emblem=C.open_jacket(0xF2F2F2))),
            ("top_M_bolt", "ATOP_M_BOLT", 4, 0x8E44AD,
             T(0x8E44AD, trim=0x6C3483, emblem=C.logo("bolt", 0xFFE14D, size=0.13))),
        ]
    return [
        ("top_F_heart", "ATOP_F_HEART", 5, 0xF78FB3,
         T(0xF78FB3, neck="scoop", emblem=C.logo("heart", 0xE8364F))),
        ("top_F_blouse", "ATOP_F_BLOUSE", 4, 0xF7F3EA,
         T(0xF7F3EA, sleeve=0.6, neck="v", trim=0xE2B4C4)),
        ("top_F_tank", "ATOP_F_TANK", 4, 0x1ABC9C, T(0x1ABC9C, sleeve=0.0, neck="scoop")),
        ("top_F_marine", "ATOP_F_MARINE", 5, 0x1F3A93,
         T(0xFAFAFA, sleeve=0.7, neck="boat", pattern=C.stripes(0x1F3A93, 0.085, 0.42))),
        ("top_F_dress_dots", "ATOP_F_DRESS_DOTS", 4, 0xE74C3C,
         T(0xE74C3C, sleeve=0.25, neck="scoop", legs=0.42, pattern=C.dots(0xFFFFFF))),
        ("top_F_sweater", "ATOP_F_SWEATER", 4, 0xB39DDB,
         T(0xB39DDB, sleeve=0.97, neck="crew", trim=0x9575CD)),
        ("top_F_denim", "ATOP_F_DENIM", 3, 0x4A78B5,
         T(0x4A78B5, sleeve=0.97, neck="v", emblem=C.open_jacket(0xFFF1A8), trim=0x375E92)),
        ("top_F_star", "ATOP_F_STAR", 4, 0xFFD23F,
         T(0xFFD23F, neck="crew", trim=0xF0A500, emblem=C.logo("star", 0xFF6F61))),
        ("top_F_dress_green", "ATOP_F_DRESS_GREEN", 4, 0x27AE60,
         T(0x27AE60, sleeve=0.0, neck="scoop", legs=0.5, trim=0xF1F1F1)),
        ("top_F_sport", "ATOP_F_SPORT", 3, 0xFF5E8E,
         T(0xFF5E8E, sleeve=0.3, trim=0xFFFFFF, emblem=C.logo("circle", 0xFFFFFF, size=0.07))),
    ]


def pants(sex):
    if sex == "M":
        return [
            ("pant_M_jeans", "APANTS_M_JEANS", 6, 0x3B5F9E,
             B(0x3B5F9E, belt=0x5A3A22, pattern=C.seams(0x8FB0E0))),
            ("pant_M_chinos", "APANTS_M_CHINOS", 4, 0xD8C29D, B(0xD8C29D, belt=0x6B4A2B)),
            ("pant_M_shorts", "APANTS_M_SHORTS", 4, 0x8D9440,
             B(0x8D9440, length=0.42, hem=0x6E7430)),
            ("pant_M_joggers", "APANTS_M_JOGGERS", 4, 0x5E5E66,
             B(0x5E5E66, hem=0x3E3E44, pattern=C.seams(0xEDEDED))),
            ("pant_M_black", "APANTS_M_BLACK", 4, 0x26262B, B(0x26262B, belt=0x111111)),
            ("pant_M_red_shorts", "APANTS_M_RED_SHORTS", 3, 0xD63031,
             B(0xD63031, length=0.4, pattern=C.seams(0xFFFFFF))),
        ]
    return [
        ("pant_human_F_smart", "APANTS_F_BLACK", 5, 0x2A2A30, B(0x2A2A30, belt=0x8A6A3A)),
        ("pant_F_jeans", "APANTS_F_JEANS", 5, 0x5B84C4, B(0x5B84C4, pattern=C.seams(0xA8C4EE))),
        ("pant_F_skirt_pink", "APANTS_F_SKIRT_PINK", 5, 0xF06292,
         B(0xF06292, length=0.36, hem=0xC2185B)),
        ("pant_F_shorts", "APANTS_F_SHORTS", 4, 0x7FA7D9, B(0x7FA7D9, length=0.32, hem=0x5A84BC)),
        ("pant_F_skirt_check", "APANTS_F_SKIRT_CHECK", 4, 0x8E2434,
         B(0x8E2434, length=0.4, pattern=C.checks(0x1E1E40))),
        ("pant_F_white", "APANTS_F_WHITE", 3, 0xF4F1E8, B(0xF4F1E8, belt=0xC0A060)),
        ("pant_F_leggings", "APANTS_F_LEGGINGS", 3, 0x6A1B9A, B(0x6A1B9A, length=0.85)),
    ]


def shoes(sex):
    common = [
        ("shoes_%s_sneakers" % sex, "ASHOES_%s_SNEAKERS" % sex, 5, 0xF2F2F2,
         C.shoes(0xF2F2F2, sole=0xD0D0D0, accent=0x2F7DE1, laces=0xBBBBBB)),
        ("shoes_%s_red" % sex, "ASHOES_%s_RED" % sex, 4, 0xE5483B,
         C.shoes(0xE5483B, sole=0xFFFFFF, laces=0xFFFFFF)),
        ("shoes_%s_boots" % sex, "ASHOES_%s_BOOTS" % sex, 4, 0x7B4A2A,
         C.shoes(0x7B4A2A, sole=0x3A2415, high=0.7, accent=0x5A3420)),
    ]
    if sex == "M":
        return common + [
            ("shoes_M_black", "ASHOES_M_BLACK", 4, 0x222226, C.shoes(0x222226, sole=0x111111)),
            ("shoes_M_green", "ASHOES_M_GREEN", 3, 0x2BB673,
             C.shoes(0x2BB673, sole=0xFFFFFF, accent=0xFFFFFF)),
        ]
    return common + [
        ("shoes_F_ballet", "ASHOES_F_BALLET", 4, 0xF06292, C.shoes(0xF06292, sole=0xC2185B,
                                                                      high=0.99)),
        ("shoes_F_gold", "ASHOES_F_GOLD", 3, 0xF1C40F, C.shoes(0xF1C40F, sole=0xB7950B)),
    ]


HAIRS = {
    "M": [("hair_M_short", "short", 6), ("hair_M_spiky", "spiky", 5), ("hair_M_side", "side", 5),
          ("hair_M_mohawk", "mohawk", 2), ("hair_M_afro", "afro", 3), ("hair_M_curly", "curly", 4),
          ("hair_M_buzz", "buzz", 3), ("hair_M_none", None, 1)],
    "F": [("hair_F_long", "long", 6), ("hair_F_bob", "bob", 5), ("hair_F_ponytail", "ponytail", 5),
          ("hair_F_buns", "buns", 4), ("hair_F_pigtails", "pigtails", 4),
          ("hair_F_pixie", "pixie", 3), ("hair_F_puff", "puff", 3), ("hair_F_wavy", "wavy", 4)],
}
HAIR_COLORS = [("black", 0x2A1D16, 4), ("brown", 0x5B3720, 5), ("chestnut", 0x8A4B22, 4),
               ("blond", 0xE8C15A, 4), ("ginger", 0xD0642A, 3), ("pink", 0xF48FB1, 2),
               ("blue", 0x4FA3F7, 2), ("lilac", 0xB39DDB, 2)]
GLASSES = [("glasses_none", None, 12), ("glasses_round", ("round", 0x222222, 0xBFE6FF, 0.25), 3),
           ("glasses_square", ("square", 0xC0392B, 0xBFE6FF, 0.25), 3),
           ("glasses_sun", ("sun", 0x111111, 0x101020, 0.85), 3),
           ("glasses_star", ("star", 0xFF6FB5, 0xFFE0F0, 0.35), 2),
           ("glasses_heart", ("heart", 0xE8364F, 0xFF9FB5, 0.45), 2)]
FACE_OBJECTS = {
    "M": [("face_M_plain", "AHEAD_M_SMART_HUMAN", None, 8), ("face_M_blush", "AHEAD_M_BLUSH", "blush", 3),
          ("face_M_freckles", "AHEAD_M_FRECKLES", "freckles", 3),
          ("face_M_mustache", "AHEAD_M_MUSTACHE", "mustache", 3),
          ("face_M_beard", "AHEAD_M_BEARD", "beard", 3), ("face_M_paint", "AHEAD_M_PAINT", "paint", 1)],
    "F": [("face_F_plain", "AHEAD_F_PLAIN", None, 8), ("face_F_blush", "AHEAD_F_BLUSH", "blush", 4),
          ("face_F_freckles", "AHEAD_F_FRECKLES", "freckles", 3),
          ("face_F_spot", "AHEAD_F_SPOT", "spot", 2), ("face_F_star", "AHEAD_F_STAR", "star", 2),
          ("face_F_heart", "AHEAD_F_HEART", "heart", 2)],
}
EYES = {
    "M": [("eyes_M_round", (12.5, 15.0, 0x6B4226, False, 5.0, 0.62), 5),
          ("eyes_M_big", (14.0, 17.0, 0x2E86DE, False, 4.6, 0.6), 4),
          ("eyes_M_small", (11.0, 12.5, 0x3C9D5D, False, 5.6, 0.66), 3)],
    "F": [("eyes_F_lashes", (13.0, 16.0, 0x7A4A2A, True, 3.8, 0.62), 5),
          ("eyes_F_big", (14.5, 17.5, 0x3498DB, True, 3.6, 0.6), 4),
          ("eyes_F_green", (12.5, 15.0, 0x27AE60, True, 4.0, 0.64), 3)],
}
NOSES = {"M": [("nose_M_button", "button", 5), ("nose_M_round", "round", 4),
               ("nose_M_line", "line", 3)],
         "F": [("nose_F_button", "button", 5), ("nose_F_line", "line", 4),
               ("nose_F_round", "round", 2)]}
MOUTHS = {"M": [("mouth_M_classic", (34, False, 0), 5), ("mouth_M_wide", (42, False, 0), 4),
                ("mouth_M_small", (27, False, 0), 3)],
          "F": [("mouth_F_lips", (32, True, 0xD6455D), 5), ("mouth_F_pink", (34, True, 0xF06292), 4),
                ("mouth_F_small", (27, False, 0), 3)]}
SPECIES = ["human", "cat", "venus", "mars"]
SKIN = 0xC98B62


class Writer:
    def __init__(self, out):
        self.out = out
        self.symbols = {}
        self.catalog = []  # (id, name, group, price, colour, kind)
        self.next_id = 5

    def path(self, rel):
        p = os.path.join(self.out, rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        return p

    def item(self, name, group, price, color, kind):
        if not any(c[1] == name for c in self.catalog):
            self.catalog.append((self.next_id, name, group, price, color, kind))
            self.next_id += 1
        return name


def art(name, i, asset, asset_type, proba, item=None, default=False, **extra):
    a = {"name": name, "id": str(i), "asset": asset, "assetType": asset_type}
    if proba is not None:
        a["proba"] = str(proba)
    if item:
        a["itemId"] = item
    if default:
        a["isDefault"] = "1"
    a.update(extra)
    return a


def features(w, sex):
    """Every group of one definition: (name, targetName, materialName, [features])."""
    S = sex
    body_type = [art(s, i, "" if s == "human" else "arts/species/body_%s.png" % s,
                     "Other" if s == "human" else "Texture", 0, default=(s == "human"))
                 for i, s in enumerate(SPECIES)]
    face_type = [art(s, i, "" if s == "human" else "arts/species/face_%s.png" % s,
                     "Other" if s == "human" else "Texture", 0, default=(s == "human"))
                 for i, s in enumerate(SPECIES)]
    head_type = [art(s, i, "arts/species/ears_%s.DAE" % s, "Other", 0, default=(s == "human"))
                 for i, s in enumerate(SPECIES)]

    def pictures(entries, group, folder):
        out = []
        for i, (name, item, proba, color, canvas) in enumerate(entries):
            canvas.png(w.path("arts/%s/%s.png" % (folder, name)))
            w.item(item, group, 100 if i else 0, color, folder)
            out.append(art(name, i, "arts/%s/%s.png" % (folder, name), "Texture", proba, item,
                           default=(i == 0), transparent="1"))
        return out

    tops_arts = pictures(tops(S), "AVATAR_%s_TOPS" % S, "tops")
    pants_arts = pictures(pants(S), "AVATAR_%s_PANTS" % S, "pants")
    shoes_arts = pictures(shoes(S), "AVATAR_%s_SHOES" % S, "shoes")

    face_objects = []
    for i, (name, item, kind, proba) in enumerate(FACE_OBJECTS[S]):
        asset = ""
        if kind:
            asset = "arts/face/%s.png" % name
            C.face_object(kind).png(w.path(asset))
        w.item(item, "AVATAR_%s_HEAD" % S, 0 if i == 0 else 50, 0xF2C6A0, "head:" + (kind or ""))
        face_objects.append(art(name, i, asset, "Texture" if kind else "Other", proba, item,
                                default=(i == 0)))

    def clips(entries, make, group, kind):
        out = []
        for i, (name, style, proba) in enumerate(entries):
            w.symbols[name] = make(style)
            item = w.item("A" + name.upper(), group, 0 if i == 0 else 50, 0, kind + ":" + name)
            out.append(art(name, i, name, "Other", proba, item, default=(i == 0),
                           transparent="1"))
        return out

    eyes_arts = clips(EYES[S], faces.eyes, "AVATAR_%s_EYES" % S, "eyes")
    nose_arts = clips(NOSES[S], faces.nose, "AVATAR_%s_NOSES" % S, "nose")
    mouth_arts = clips(MOUTHS[S], faces.mouth, "AVATAR_%s_MOUTHES" % S, "mouth")

    hair_colors = []
    for i, (name, color, proba) in enumerate(HAIR_COLORS):
        item = w.item("AHAIRCOLOR_" + name.upper(), "AVATAR_HAIRS_COLOR", 0 if i == 0 else 30,
                      color, "haircolor")
        hair_colors.append(art("haircolor_" + name, i, "0x%06X" % color, "Color", proba, item,
                               default=(i == 1)))
    hairs = []
    for i, (name, style, proba) in enumerate(HAIRS[S]):
        asset = ""
        if style:
            asset = "arts/hair/%s.DAE" % name
            arts3d.write_hair(w.path(asset), name, style)
        item = w.item("A" + name.upper(), "AVATAR_%s_HAIRS" % S, 0 if i == 0 else 80, 0x5B3720,
                      "hair:" + (style or ""))
        hairs.append(art(name, i, asset, "Other", proba, item, default=(i == 0)))
    glasses = []
    for i, (name, spec, proba) in enumerate(GLASSES):
        asset = ""
        if spec:
            asset = "arts/glasses/%s.DAE" % name
            mats, parts = arts3d.glasses(*spec)
            arts3d.write(w.path(asset), name, mats, parts)
        item = w.item("A" + name.upper(), "AVATAR_GLASSES", 0 if i == 0 else 60,
                      spec[1] if spec else 0x999999, "glasses:" + (spec[0] if spec else ""))
        glasses.append(art(name, i, asset, "Other", proba, item, default=(i == 0)))

    skin = lambda: [art("skin", 0, "0x%06X" % SKIN, "Color", 1, default=True)]
    return [
        ("body", "", "matBody", [
            ("body_skin", 0, 0, {"autoLoad": "1"}, skin()),
            ("body_type", 1, 1, {}, body_type),
            ("body_pants", 2, 2, {}, pants_arts),
            ("body_shoes", 4, 3, {}, shoes_arts),
            ("body_tops", 3, 4, {}, tops_arts),
        ]),
        ("face", "", "matHead", [
            ("face_skin", 5, 0, {"autoLoad": "1"}, skin()),
            ("face_type", 6, 1, {}, face_type),
            ("face_object", 7, 2, {}, face_objects),
            ("face_eyes", 8, 3, {}, eyes_arts),
            ("face_nose", 9, 4, {}, nose_arts),
            ("face_mouth", 10, 5, {}, mouth_arts),
        ]),
        ("ears", "head", "matSpecies", [
            ("ears_skin", 14, 0, {"autoLoad": "1"}, skin()),
            ("head_type", 15, 1, {}, head_type),
        ]),
        ("hairs", "head", "matHair", [
            ("hairs_color", 11, 0, {}, hair_colors),
            ("hairs_model", 12, 1, {}, hairs),
        ]),
        ("glasses", "head", "matGlasses", [
            ("glasses_model", 13, 0, {}, glasses),
        ]),
    ]


def xml_attr(v):
    return (v.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;")
            .replace(">", "&gt;"))


def definition(path, sex, groups, bom):
    model = "man_hq.DAE" if sex == "M" else "woman_hq.DAE"
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<data>",
           '  <Model fileName="%s" offsetRotationY="0"/>' % model,
           '  <Editor fileName="avatar%s_editor.xml"/>' % sex, "  <Style>"]
    for name, target, material, feats in groups:
        out.append('    <FeatureGroup name="%s" targetName="%s" materialName="%s">'
                   % (name, target, material))
        for fname, fid, layer, opts, arts in feats:
            extra = "".join(' %s="%s"' % (k, xml_attr(v)) for k, v in opts.items())
            out.append('      <Feature name="%s" id="%d" layer="%d"%s>' % (fname, fid, layer, extra))
            for a in arts:
                out.append("        <Art %s/>" % " ".join('%s="%s"' % (k, xml_attr(v))
                                                         for k, v in a.items()))
            out.append("      </Feature>")
        out.append("    </FeatureGroup>")
    out.append("  </Style>")
    out.append("  <Animations>")
    import anims
    for name, count, _ in anims.ANIMATIONS:
        out.append('    <Animation name="%s" url="anims/%s.DAE" autoLoad="%s" frameRate="30"%s/>'
                   % (name, name, "1" if name == "wait" else "0",
                      ' blendLoopTime="0"' if name != "wait" else ' blendLoopTime="200"'))
    out.append("  </Animations>")
    out.append("</data>")
    data = ("\n".join(out) + "\n").encode("utf-8")
    with open(path, "wb") as f:
        f.write((b"\xef\xbb\xbf" if bom else b"") + data)


def icon(kind, color):
    """One frame of an item icon: a round badge with a simple sign of the item."""
    col = "#%06x" % (color & 0xFFFFFF)
    kids = [{"shape": {"circle": [30, 30, 28], "fill": "#f4f1fb", "line": {"width": 2, "color": "#b9b0d8"}}}]
    k = kind.split(":")[0]
    if k == "tops":
        kids.append({"shape": {"polygon": [14, 20, 22, 14, 38, 14, 46, 20, 42, 28, 38, 25, 38, 46,
                                           22, 46, 22, 25, 18, 28], "fill": col,
                               "line": {"width": 1.5, "color": "#333333"}}})
    elif k == "pants":
        kids.append({"shape": {"polygon": [20, 14, 40, 14, 42, 46, 33, 46, 30, 26, 27, 46, 18, 46],
                               "fill": col, "line": {"width": 1.5, "color": "#333333"}}})
    elif k == "shoes":
        kids.append({"shape": {"path": "M 12 38 L 12 26 L 24 26 Q 30 34 46 34 Q 50 36 48 40 Z",
                               "fill": col, "line": {"width": 1.5, "color": "#333333"}}})
    elif k == "haircolor":
        kids.append({"shape": {"circle": [30, 30, 16], "fill": col}})
    elif k == "hair":
        kids.append({"shape": {"circle": [30, 34, 12], "fill": "#f2c6a0"}})
        kids.append({"shape": {"path": "M 16 32 Q 16 14 30 14 Q 44 14 44 32 Q 38 22 30 24 Q 22 22 16 32 Z",
                               "fill": "#5b3720"}})
    elif k == "glasses":
        for cx in (20, 40):
            kids.append({"shape": {"circle": [cx, 30, 8], "line": {"width": 3, "color": col}}})
        kids.append({"shape": {"path": "M 27 29 Q 30 26 33 29", "line": {"width": 2, "color": col}}})
    elif k == "eyes":
        for cx in (22, 38):
            kids.append({"shape": {"ellipse": [cx - 6, 22, 12, 15], "fill": "#ffffff",
                                   "line": {"width": 1.5, "color": "#2b1d16"}}})
            kids.append({"shape": {"circle": [cx, 31, 4], "fill": "#2b1d16"}})
    elif k == "nose":
        kids.append({"shape": {"ellipse": [22, 24, 16, 12], "fill": "#e0a886"}})
    elif k == "mouth":
        kids.append({"shape": {"path": "M 16 26 Q 30 44 44 26 Z", "fill": "#6e1622",
                               "line": {"width": 2, "color": "#2b1d16"}}})
    else:
        kids.append({"shape": {"circle": [30, 30, 14], "fill": "#f2c6a0"}})
        for cx in (25, 35):
            kids.append({"shape": {"circle": [cx, 28, 1.8], "fill": "#2b1d16"}})
        kids.append({"shape": {"path": "M 24 34 Q 30 39 36 34", "line": {"width": 1.5, "color": "#2b1d16"}}})
    return kids


def write_all(out):
    w = Writer(out)
    # The catalogue opens with the plain male head, as the catalogue's readers expect.
    w.item("AHEAD_M_SMART_HUMAN", "AVATAR_M_HEAD", 0, 0xF2C6A0, "head:")
    groups = {s: features(w, s) for s in ("M", "F")}
    for s in ("M", "F"):
        definition(os.path.join(out, "avatar%s.xml" % s), s, groups[s], bom=(s == "M"))
    for s in SPECIES:
        C.species(s).png(w.path("arts/species/body_%s.png" % s)) if s != "human" else None
        C.face_species(s).png(w.path("arts/species/face_%s.png" % s)) if s != "human" else None
        mats, parts = arts3d.species(s)
        arts3d.write(w.path("arts/species/ears_%s.DAE" % s), "ears_" + s, mats, parts)
    # One icon clip per group, one labelled frame per item.
    by_group = {}
    for entry in w.catalog:
        by_group.setdefault(entry[2], []).append(entry)
    for group, entries in sorted(by_group.items()):
        children, labels = [], {}
        for k, (_, name, _, _, color, kind) in enumerate(entries):
            labels[name] = k + 1
            for c in icon(kind, color):
                c["from"] = c["to"] = k + 1
                children.append(c)
        w.symbols["ITEMS_" + group] = {"frames": len(entries), "labels": labels,
                                       "stops": list(range(1, len(entries) + 1)),
                                       "children": children}
    lib = {"symbols": {k: w.symbols[k] for k in sorted(w.symbols)}}
    with open(w.path("items/avatar_items.json"), "w", encoding="utf-8", newline="\n") as f:
        json.dump(lib, f, indent=1, sort_keys=False)
        f.write("\n")
    with open(os.path.join(out, "catalog.json"), "w", encoding="utf-8", newline="\n") as f:
        json.dump(["%d,%s,%s,%d" % (i, n, g, p) for i, n, g, p, _, _ in w.catalog], f, indent=1)
        f.write("\n")
