#!/usr/bin/env python3
"""Writes data/sounds/: the sound list and the short MP3 files it names.

The files are valid MPEG-1 Layer III streams of silent frames (no encoder needed, and the
output is the same on every run); the three music loops are sounds built into the client."""
import json
import os

NAMES = ("music_endgame music_suspense music_waiting buzzer_soft buzzer_strong action add_points "
         "applause applause_emot applause_huge applause_medium applause_small applause_victory "
         "banqueroute buddy_arrive buddy_notif carousel_play carousel_stop carousel_scroll chat "
         "chat_open chrono_tick coin correct countdown countdown4 deception dring electrocution "
         "end_stat_full end_stat_gauge forbidden hud_appear jingle1 jingle2 jingle3 joker ko "
         "level_up lost_game new_achievement new_player over popup_in popup_out punch "
         "question_start question_stop question_points reward reveal score_up score_down "
         "send_answer shame_emot stress_mode select square tching timeout tuto type win_game "
         "woosh wrong").split()

# 128 kbit/s, 44.1 kHz, mono, no padding: 417 bytes a frame, 1152 samples.
HEADER = bytes([0xFF, 0xFB, 0x90, 0xC0])
FRAME = HEADER + bytes(417 - len(HEADER))


def source(name):
    if name.startswith("music_"):
        return "music." + name[len("music_"):]
    if name.startswith("buzzer_"):
        return "buzzers/" + name + ".mp3"
    if name == "timeout":
        return "question_stop.mp3"
    return name + ".mp3"


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "sounds")
    os.makedirs(os.path.join(root, "buzzers"), exist_ok=True)
    entries = [{"name": n, "source": source(n)} for n in NAMES]
    with open(os.path.join(root, "sounds.json"), "w") as f:
        json.dump(entries, f, indent=1)
        f.write("\n")
    for e in entries:
        if ".mp3" in e["source"][1:]:
            with open(os.path.join(root, e["source"]), "wb") as f:
                f.write(FRAME * 8)


if __name__ == "__main__":
    main()
