#!/usr/bin/python3
"""Writes the avatar assets of data/3d/avatar/: models, animations, pictures, the item library,
the definitions and the catalogue. The same run always writes the same bytes:
    /usr/bin/python3 tools/avatar/generate.py [--out DIR]
(--out writes elsewhere, for instance to compare a new run with the committed files).
Needs Python 3 with numpy (Debian python3-numpy)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import anims  # noqa: E402
import body  # noqa: E402
import items  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT = os.path.join(ROOT, "data", "3d", "avatar")


def main():
    global OUT
    if len(sys.argv) == 3 and sys.argv[1] == "--out":
        OUT = os.path.abspath(sys.argv[2])
    os.makedirs(OUT, exist_ok=True)
    body.write(os.path.join(OUT, "man_hq.DAE"), female=False)
    body.write(os.path.join(OUT, "woman_hq.DAE"), female=True)
    os.makedirs(os.path.join(OUT, "anims"), exist_ok=True)
    for name, _, _ in anims.ANIMATIONS:
        anims.write(os.path.join(OUT, "anims", name + ".DAE"), name)
    items.write_all(OUT)


if __name__ == "__main__":
    main()
