#!/usr/bin/python3
"""Writes the game's own audio: data/sounds/ (the sound list and every effect it names) and
data/extracts/ (the music extracts of the development server's question bank, their spectra),
plus tools/audio-manifest.json, which says how long each file lasts.

Everything is synthesised with numpy from fixed seeds and encoded with Debian's encoders
(lame for MP3, ffmpeg's own AAC encoder in an M4A container with the index first, so that it
plays while it downloads), so every run writes the same files. Mono at 22.05 kHz keeps them
small.

Usage: tools/make-sounds.py [--only sounds|extracts] [--tone OUT_PREFIX]"""
import argparse
import json
import os
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

import numpy as np

RATE = 22050
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

NAMES = ("music_endgame music_suspense music_waiting buzzer_soft buzzer_strong action add_points "
         "applause applause_emot applause_huge applause_medium applause_small applause_victory "
         "banqueroute buddy_arrive buddy_notif carousel_play carousel_stop carousel_scroll chat "
         "chat_open chrono_tick coin correct countdown countdown4 deception dring electrocution "
         "end_stat_full end_stat_gauge forbidden hud_appear jingle1 jingle2 jingle3 joker ko "
         "level_up lost_game new_achievement new_player over popup_in popup_out punch "
         "question_start question_stop question_points reward reveal score_up score_down "
         "send_answer shame_emot stress_mode select square tching timeout tuto type win_game "
         "woosh wrong").split()

# ---- spectra: the layout the client reads, and the bands the values stand for

SPECTRUM_FPS = 20
SPECTRUM_BANDS = 24
BAND_LOW_HZ = 50.0
BAND_HIGH_HZ = 10000.0
WINDOW = 2048


def band_edges():
    k = np.arange(SPECTRUM_BANDS + 1)
    return BAND_LOW_HZ * (BAND_HIGH_HZ / BAND_LOW_HZ) ** (k / SPECTRUM_BANDS)


def spectrum_values(x):
    """Per frame of 1/20 s, the level of each log-spaced band (50 Hz to 10 kHz) as 0..127,
    127 being the loudest band of the whole extract and 0 sixty decibels below it."""
    hop = RATE / SPECTRUM_FPS
    count = int(np.ceil(len(x) / hop - 1e-9))
    padded = np.concatenate([np.zeros(WINDOW // 2), x, np.zeros(WINDOW + int(hop) + 1)])
    win = np.hanning(WINDOW)
    freqs = np.fft.rfftfreq(WINDOW, 1.0 / RATE)
    edges = band_edges()
    bins = [np.where((freqs >= edges[b]) & (freqs < edges[b + 1]))[0] for b in range(SPECTRUM_BANDS)]
    # The lowest bands are narrower than one bin: they take the nearest bin.
    bins = [b if len(b) else np.array([int(np.argmin(np.abs(freqs - (edges[i] + edges[i + 1]) / 2)))])
            for i, b in enumerate(bins)]
    levels = np.zeros((count, SPECTRUM_BANDS))
    for i in range(count):
        centre = int(round((i + 0.5) * hop)) + WINDOW // 2
        seg = padded[centre - WINDOW // 2:centre + WINDOW // 2] * win
        power = np.abs(np.fft.rfft(seg)) ** 2
        levels[i] = [10 * np.log10(power[b].mean() + 1e-12) for b in bins]
    top = levels.max()
    values = np.clip(np.round(127 * (1 + (levels - top) / 60)), 0, 127).astype(np.int8)
    return values


def amf3_u29(n):
    if n < 0x80:
        return bytes([n])
    if n < 0x4000:
        return bytes([(n >> 7) | 0x80, n & 0x7F])
    if n < 0x200000:
        return bytes([(n >> 14) | 0x80, ((n >> 7) & 0x7F) | 0x80, n & 0x7F])
    return bytes([(n >> 22) | 0x80, ((n >> 15) & 0x7F) | 0x80, ((n >> 8) & 0x7F) | 0x80, n & 0xFF])


def amf3_string(s):
    b = s.encode("utf-8")
    return amf3_u29((len(b) << 1) | 1) + b


def amf3_header(fields):
    # An anonymous dynamic object: inline traits, no sealed members, empty class name.
    out = b"\x0A\x0B\x01"
    for key, value in fields:
        out += amf3_string(key)
        if isinstance(value, bool):
            out += b"\x03" if value else b"\x02"
        else:
            out += b"\x04" + amf3_u29(int(value))
    return out + b"\x01"


def spectrum_file(values):
    count, size = values.shape
    header = amf3_header([("v", 1), ("fps", SPECTRUM_FPS), ("c", count), ("s", size), ("fft", True)])
    return zlib.compress(header + values.tobytes(), 9)


# ---- synthesis helpers

def t_of(dur):
    return np.arange(int(round(dur * RATE))) / RATE


def env_ad(n, attack=0.005, decay=0.2, sustain=0.0, release=0.02):
    t = np.arange(n) / RATE
    a = np.minimum(1.0, t / max(attack, 1e-4))
    d = sustain + (1 - sustain) * np.exp(-np.maximum(0, t - attack) / max(decay, 1e-4))
    r = np.minimum(1.0, (n / RATE - t) / max(release, 1e-4))
    return a * d * np.clip(r, 0, 1)


def harmonics(f, t, amps, phase_mod=None):
    out = np.zeros_like(t)
    for h, a in enumerate(amps, start=1):
        if a == 0 or f * h >= RATE / 2 - 200:
            continue
        arg = 2 * np.pi * f * h * t
        if phase_mod is not None:
            arg = arg + phase_mod * h
        out += a * np.sin(arg)
    return out


SAW = [1 / h for h in range(1, 16)]
SQUARE = [1 / h if h % 2 else 0 for h in range(1, 16)]
ORGAN = [1, 0.6, 0.4, 0.3, 0, 0.2, 0, 0.15]
EPIANO = [1, 0.35, 0.1, 0.05]


def instrument(name, f, dur, rng):
    n = int(round(dur * RATE))
    t = np.arange(n) / RATE
    if name == "sine":
        return np.sin(2 * np.pi * f * t) * env_ad(n, 0.01, dur * 0.6, 0.3, 0.05)
    if name == "epiano":
        trem = 1 + 0.15 * np.sin(2 * np.pi * 5 * t)
        return harmonics(f, t, EPIANO) * env_ad(n, 0.004, 0.5, 0.1, 0.05) * trem
    if name == "square":
        return 0.6 * harmonics(f, t, SQUARE) * env_ad(n, 0.005, 0.3, 0.5, 0.02)
    if name == "pulse":
        return 0.5 * harmonics(f, t, [1, 0.8, 0.7, 0.5, 0.45, 0.3, 0.3, 0.2]) * env_ad(n, 0.002, 0.08, 0.2, 0.01)
    if name == "saw":
        return 0.5 * harmonics(f, t, SAW) * env_ad(n, 0.005, 0.4, 0.6, 0.03)
    if name == "brass":
        bright = np.minimum(1, t / 0.08)
        return 0.5 * (harmonics(f, t, SAW[:4]) + bright * harmonics(f, t, [0] * 4 + SAW[4:10])) * env_ad(n, 0.06, 0.6, 0.7, 0.05)
    if name == "pad":
        out = sum(harmonics(f * d, t, SAW[:6]) for d in (0.995, 1.0, 1.006))
        return 0.25 * out * env_ad(n, min(0.4, dur / 3), 2.0, 0.8, min(0.3, dur / 3))
    if name == "organ":
        return 0.35 * harmonics(f, t, ORGAN) * env_ad(n, 0.01, 1.0, 0.9, 0.02)
    if name == "pluck":
        out = np.zeros(n)
        for h in range(1, 9):
            if f * h < RATE / 2 - 200:
                out += (1 / h) * np.sin(2 * np.pi * f * h * t) * np.exp(-t * (2 + 3 * h))
        return out * env_ad(n, 0.002, 10, 1, 0.02)
    if name == "bell":
        mod = 2.5 * np.exp(-t * 3) * np.sin(2 * np.pi * f * 3.5 * t)
        return np.sin(2 * np.pi * f * t + mod) * np.exp(-t * 2.2) * env_ad(n, 0.002, 10, 1, 0.05)
    if name == "marimba":
        mod = 1.2 * np.exp(-t * 12) * np.sin(2 * np.pi * f * 4 * t)
        return np.sin(2 * np.pi * f * t + mod) * np.exp(-t * 7) * env_ad(n, 0.001, 10, 1, 0.02)
    if name == "musicbox":
        return (np.sin(2 * np.pi * f * t) + 0.3 * np.sin(2 * np.pi * f * 4.02 * t)) * np.exp(-t * 3.5) * env_ad(n, 0.001, 10, 1, 0.03)
    if name == "reed":
        vib = 0.004 * np.sin(2 * np.pi * 5.5 * t) * np.minimum(1, t / 0.3)
        return 0.5 * harmonics(f, t, [0.6, 0.2, 1, 0.3, 0.6, 0.2, 0.3], phase_mod=2 * np.pi * f * np.cumsum(vib) / RATE) * env_ad(n, 0.04, 1.0, 0.8, 0.05)
    if name == "choir":
        vib = 1 + 0.006 * np.sin(2 * np.pi * 4.8 * t)
        out = sum(harmonics(f * d, t * vib, [1, 0.5, 0.6, 0.2, 0.15]) for d in (0.997, 1.003))
        return 0.35 * out * env_ad(n, 0.25, 2.0, 0.8, 0.2)
    if name == "bass":
        return harmonics(f, t, [1, 0.5, 0.25, 0.12]) * env_ad(n, 0.005, 0.3, 0.5, 0.03)
    if name == "sub":
        return np.sin(2 * np.pi * f * t) * env_ad(n, 0.01, 1.0, 0.9, 0.03)
    raise ValueError(name)


def drum(kind, rng, dur=None):
    if kind == "kick":
        t = t_of(0.35)
        f = 45 + 90 * np.exp(-t * 30)
        return np.sin(2 * np.pi * np.cumsum(f) / RATE) * np.exp(-t * 9)
    if kind == "snare":
        t = t_of(0.22)
        noise = rng.standard_normal(len(t))
        noise = np.diff(noise, prepend=0) * 0.6
        return (0.7 * noise * np.exp(-t * 18) + 0.5 * np.sin(2 * np.pi * 185 * t) * np.exp(-t * 25))
    if kind == "hat":
        t = t_of(0.06)
        noise = np.diff(rng.standard_normal(len(t)), prepend=0)
        return 0.25 * noise * np.exp(-t * 70)
    if kind == "openhat":
        t = t_of(0.25)
        noise = np.diff(rng.standard_normal(len(t)), prepend=0)
        return 0.2 * noise * np.exp(-t * 12)
    if kind == "rim":
        t = t_of(0.04)
        return 0.5 * np.sin(2 * np.pi * 1700 * t) * np.exp(-t * 120)
    if kind == "clap":
        t = t_of(0.2)
        noise = rng.standard_normal(len(t))
        env = sum(np.exp(-np.maximum(0, t - d) * 60) * (t >= d) for d in (0, 0.01, 0.02))
        return 0.35 * np.diff(noise, prepend=0) * env / 3
    if kind == "tom":
        t = t_of(0.3)
        f = 110 + 60 * np.exp(-t * 20)
        return 0.8 * np.sin(2 * np.pi * np.cumsum(f) / RATE) * np.exp(-t * 10)
    if kind == "shaker":
        t = t_of(0.08)
        noise = np.diff(rng.standard_normal(len(t)), prepend=0)
        return 0.12 * noise * np.sin(np.pi * t / 0.08)
    if kind == "chipnoise":
        t = t_of(0.1)
        steps = rng.choice([-1.0, 1.0], size=len(t) // 8 + 1).repeat(8)[:len(t)]
        return 0.3 * steps * np.exp(-t * 30)
    raise ValueError(kind)


def add(buf, sig, at, gain=1.0):
    i = int(round(at * RATE))
    if i >= len(buf) or i < 0:
        return
    n = min(len(sig), len(buf) - i)
    buf[i:i + n] += gain * sig[:n]


def midi_hz(m):
    return 440.0 * 2 ** ((m - 69) / 12)


SCALES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "dorian": [0, 2, 3, 5, 7, 9, 10],
    "penta": [0, 2, 4, 7, 9],
    "minpenta": [0, 3, 5, 7, 10],
    "blues": [0, 3, 5, 6, 7, 10],
    "hijaz": [0, 1, 4, 5, 7, 8, 10],
}


def degree(scale, root, d):
    s = SCALES[scale]
    octave, idx = divmod(d, len(s))
    return root + 12 * octave + s[idx]


# ---- the extracts

# id, title, artist (the development server's question bank holds the same), file format,
# seconds, and the musical choices that make each one recognisable.
EXTRACTS = [
    dict(id=9001, fmt="m4a", dur=24, bpm=84, root=62, scale="minor", meter=4, lead="epiano", chords="pad", comp="sustain", bass="walking", drums="brush", prog=[0, 3, 4, 0], rhythm="swing", seed=1),
    dict(id=9002, fmt="mp3", dur=22, bpm=118, root=69, scale="major", meter=4, lead="square", chords="saw", comp="eighths", bass="octaves", drums="disco", prog=[0, 4, 5, 3], rhythm="pop", seed=2),
    dict(id=9003, fmt="mp3", dur=26, bpm=140, root=64, scale="minor", meter=4, lead="saw", chords="saw", comp="power", bass="eighths", drums="rock", prog=[0, 5, 2, 6], rhythm="drive", seed=3),
    dict(id=9004, fmt="mp3", dur=25, bpm=128, root=65, scale="minor", meter=4, lead="pulse", chords="pad", comp="arp16", bass="offbeat", drums="techno", prog=[0, 0, 5, 6], rhythm="sparse", seed=4),
    dict(id=9005, fmt="m4a", dur=28, bpm=70, root=72, scale="major", meter=4, lead="bell", chords="pad", comp="sustain", bass="none", drums="none", prog=[0, 5, 3, 4], rhythm="slow", seed=5),
    dict(id=9006, fmt="mp3", dur=23, bpm=150, root=67, scale="major", meter=3, lead="reed", chords="organ", comp="oompah", bass="oompah", drums="waltz", prog=[0, 4, 4, 0], rhythm="waltz", seed=6),
    dict(id=9007, fmt="mp3", dur=27, bpm=66, root=63, scale="major", meter=4, lead="choir", chords="choir", comp="sustain", bass="roots", drums="none", prog=[0, 3, 5, 4], rhythm="slow", seed=7),
    dict(id=9008, fmt="mp3", dur=24, bpm=76, root=71, scale="minor", meter=4, lead="reed", chords="organ", comp="skank", bass="reggae", drums="onedrop", prog=[0, 3, 0, 4], rhythm="laid", seed=8),
    dict(id=9009, fmt="m4a", dur=22, bpm=92, root=74, scale="penta", meter=4, lead="pluck", chords="pluck", comp="arp8", bass="roots", drums="hand", prog=[0, 2, 3, 0], rhythm="pop", seed=9),
    dict(id=9010, fmt="mp3", dur=25, bpm=104, root=64, scale="dorian", meter=4, lead="pulse", chords="pulse", comp="funk", bass="funk", drums="funk", prog=[0, 0, 3, 3], rhythm="funk", seed=10),
    dict(id=9011, fmt="mp3", dur=21, bpm=150, root=72, scale="minor", meter=4, lead="square", chords="square", comp="arp16", bass="octaves", drums="chip", prog=[0, 5, 3, 4], rhythm="drive", seed=11),
    dict(id=9012, fmt="mp3", dur=26, bpm=96, root=57, scale="blues", meter=4, lead="organ", chords="organ", comp="shuffle", bass="walking", drums="shuffle", prog=[0, 0, 3, 0], rhythm="swing", seed=12),
    dict(id=9013, fmt="m4a", dur=24, bpm=132, root=65, scale="major", meter=4, lead="pluck", chords="epiano", comp="bossa", bass="bossa", drums="bossa", prog=[1, 4, 0, 5], rhythm="laid", seed=13),
    dict(id=9014, fmt="mp3", dur=23, bpm=112, root=70, scale="major", meter=4, lead="brass", chords="brass", comp="march", bass="oompah", drums="march", prog=[0, 3, 4, 0], rhythm="march", seed=14),
    dict(id=9015, fmt="mp3", dur=27, bpm=100, root=62, scale="hijaz", meter=4, lead="reed", chords="pad", comp="drone", bass="drone", drums="hand", prog=[0, 0, 1, 0], rhythm="ornate", seed=15),
    dict(id=9016, fmt="mp3", dur=25, bpm=120, root=62, scale="dorian", meter=4, lead="marimba", chords="marimba", comp="arp8", bass="roots", drums="shaker", prog=[0, 6, 3, 4], rhythm="sparse", seed=16),
    dict(id=9017, fmt="m4a", dur=22, bpm=172, root=67, scale="minor", meter=4, lead="saw", chords="pad", comp="sustain", bass="sub", drums="dnb", prog=[0, 5, 2, 6], rhythm="sparse", seed=17),
    dict(id=9018, fmt="mp3", dur=24, bpm=60, root=84, scale="major", meter=3, lead="musicbox", chords="musicbox", comp="arp8", bass="none", drums="none", prog=[0, 3, 4, 0], rhythm="waltz", seed=18),
]

RHYTHMS = {  # melody onsets within a bar of 4 beats (or 3 for the waltzes), with lengths
    "swing": [(0, 1), (1, 0.66), (1.66, 0.34), (2, 1), (3, 0.66), (3.66, 0.34)],
    "pop": [(0, 0.5), (0.5, 0.5), (1, 1), (2, 0.5), (2.5, 0.5), (3, 1)],
    "drive": [(0, 0.5), (0.5, 0.5), (1, 0.5), (1.5, 0.5), (2, 1), (3, 0.5), (3.5, 0.5)],
    "sparse": [(0, 1.5), (1.5, 1), (2.5, 1.5)],
    "slow": [(0, 2), (2, 1), (3, 1)],
    "waltz": [(0, 1), (1, 1), (2, 1)],
    "laid": [(0.5, 1), (1.5, 0.5), (2, 1.5), (3.5, 0.5)],
    "funk": [(0, 0.25), (0.75, 0.25), (1.5, 0.5), (2.25, 0.25), (2.75, 0.75), (3.5, 0.5)],
    "march": [(0, 0.75), (0.75, 0.25), (1, 1), (2, 0.75), (2.75, 0.25), (3, 1)],
    "ornate": [(0, 0.25), (0.25, 0.25), (0.5, 1), (1.5, 0.5), (2, 0.25), (2.25, 0.25), (2.5, 1.5)],
}

DRUMS = {  # per bar: (beat, kind)
    "none": [],
    "brush": [(b, "hat") for b in (0, 1, 1.66, 2, 3, 3.66)] + [(1, "rim"), (3, "rim")],
    "disco": [(b, "kick") for b in range(4)] + [(b + 0.5, "openhat") for b in range(4)] + [(1, "clap"), (3, "clap")],
    "rock": [(0, "kick"), (1.5, "kick"), (2, "kick"), (1, "snare"), (3, "snare")] + [(b / 2, "hat") for b in range(8)],
    "techno": [(b, "kick") for b in range(4)] + [(b + 0.5, "hat") for b in range(4)] + [(b / 4, "shaker") for b in range(16)],
    "waltz": [(0, "kick"), (1, "hat"), (2, "hat")],
    "onedrop": [(2, "kick"), (2, "rim")] + [(b / 2, "hat") for b in range(8)],
    "hand": [(0, "tom"), (0.75, "rim"), (1.5, "tom"), (2, "rim"), (2.5, "tom"), (3.25, "rim"), (3.5, "rim")],
    "funk": [(0, "kick"), (0.75, "kick"), (2.5, "kick"), (1, "snare"), (3, "snare"), (3.75, "snare")] + [(b / 4, "hat") for b in range(16)],
    "chip": [(0, "kick"), (2, "kick"), (1, "chipnoise"), (3, "chipnoise")] + [(b / 2 + 0.25, "chipnoise") for b in range(8)],
    "shuffle": [(0, "kick"), (2, "kick"), (1, "snare"), (3, "snare")] + [(b + s, "hat") for b in range(4) for s in (0, 0.66)],
    "bossa": [(0, "kick"), (1.5, "kick"), (2, "kick"), (3.5, "kick"), (0, "rim"), (0.75, "rim"), (1.5, "rim"), (2.5, "rim"), (3.25, "rim")] + [(b / 2, "shaker") for b in range(8)],
    "march": [(0, "kick"), (2, "kick")] + [(b / 4, "snare") for b in range(12, 16)] + [(1, "snare"), (3, "snare")],
    "shaker": [(b / 4, "shaker") for b in range(16)] + [(0, "kick"), (2.5, "kick")],
    "dnb": [(0, "kick"), (1.25, "kick"), (2.5, "kick"), (1, "snare"), (3, "snare"), (2.75, "snare")] + [(b / 4, "hat") for b in range(16)],
}


def melody_motif(ex, rng):
    """A two-bar phrase of scale degrees that the extract repeats and varies, so that it can be
    recognised (and hummed)."""
    beats = RHYTHMS[ex["rhythm"]]
    steps = []
    d = int(rng.integers(2, 6))
    for _ in range(2 * len(beats)):
        steps.append(d)
        d += int(rng.choice([-2, -1, -1, 1, 1, 2, 3, -3]))
        d = int(np.clip(d, 0, 9))
    return steps


def render_extract(ex):
    rng = np.random.default_rng(1000 + ex["seed"])
    beat = 60.0 / ex["bpm"]
    meter = ex["meter"]
    bar = beat * meter
    n = int(ex["dur"] * RATE)
    lead = np.zeros(n)
    harm = np.zeros(n)
    low = np.zeros(n)
    kit = np.zeros(n)
    root, scale = ex["root"], ex["scale"]
    motif = melody_motif(ex, rng)
    rhythm = [(b, l) for b, l in RHYTHMS[ex["rhythm"]] if b < meter]
    bars = int(np.ceil(ex["dur"] / bar)) + 1
    drums = [(b, k) for b, k in DRUMS[ex["drums"]] if b < meter]
    hits = {k: drum(k, rng) for k in sorted(set(k for _, k in drums))}
    for b in range(bars):
        t0 = b * bar
        chord_deg = ex["prog"][b % len(ex["prog"])]
        chord = [degree(scale, root - 12, chord_deg + i) for i in (0, 2, 4)]
        bass_root = degree(scale, root - 24, chord_deg)
        # Harmony.
        comp = ex["comp"]
        if comp in ("sustain", "drone"):
            for m in chord if comp == "sustain" else [chord[0], chord[0] + 7]:
                add(harm, instrument(ex["chords"], midi_hz(m), bar * 1.02, rng), t0, 0.25)
        elif comp in ("eighths", "power", "skank", "shuffle", "funk", "march", "oompah", "bossa"):
            pattern = {
                "eighths": [i / 2 for i in range(8)], "power": [0, 0.5, 1.5, 2, 2.5, 3.5],
                "skank": [0.5, 1.5, 2.5, 3.5], "shuffle": [0, 0.66, 1, 1.66, 2, 2.66, 3, 3.66],
                "funk": [0.25, 1.0, 1.75, 2.5, 3.25], "march": [0, 1, 2, 3],
                "oompah": [1, 2, 3], "bossa": [0, 1.5, 2.5, 3.0],
            }[comp]
            notes = chord if comp != "power" else [chord[0], chord[0] + 7, chord[0] + 12]
            for p in pattern:
                if p >= meter:
                    continue
                for m in notes:
                    add(harm, instrument(ex["chords"], midi_hz(m), beat * 0.45, rng), t0 + p * beat, 0.16)
        elif comp in ("arp8", "arp16"):
            step = 0.5 if comp == "arp8" else 0.25
            seq = chord + [chord[0] + 12, chord[2], chord[1]]
            for i in range(int(meter / step)):
                m = seq[i % len(seq)] + 12
                add(harm, instrument(ex["chords"], midi_hz(m), beat * step * 1.5, rng), t0 + i * step * beat, 0.16)
        # Bass.
        kind = ex["bass"]
        bass_instr = "sub" if kind == "sub" else "bass"
        pattern = {
            "none": [], "roots": [(0, meter)], "walking": [(i, 1) for i in range(meter)],
            "octaves": [(i / 2, 0.5) for i in range(2 * meter)], "eighths": [(i / 2, 0.5) for i in range(2 * meter)],
            "offbeat": [(i + 0.5, 0.5) for i in range(meter)], "oompah": [(0, 1), (2 if meter == 4 else 0, 1)],
            "reggae": [(0, 0.75), (1.5, 0.5), (2, 1), (3.5, 0.5)], "funk": [(0, 0.25), (0.75, 0.25), (1.5, 0.5), (2, 0.25), (2.75, 0.25), (3.5, 0.5)],
            "bossa": [(0, 1.5), (1.5, 0.5), (2, 1.5), (3.5, 0.5)], "drone": [(0, meter)], "sub": [(0, 1.5), (1.5, 2.5)],
        }[kind]
        for i, (p, length) in enumerate(pattern):
            if p >= meter:
                continue
            m = bass_root
            if kind == "walking":
                m = degree(scale, root - 24, chord_deg + [0, 2, 4, 5][i % 4])
            elif kind == "octaves" and i % 2:
                m += 12
            elif kind == "oompah" and i == 1:
                m += 7
            add(low, instrument(bass_instr, midi_hz(m), beat * length * 0.95, rng), t0 + p * beat, 0.5)
        # Drums.
        for p, k in drums:
            add(kit, hits[k], t0 + p * beat, 0.55)
        # Melody: the phrase, answered by a variation on every third and fourth bar.
        half = (b % 2) * len(rhythm)
        for i, (p, length) in enumerate(rhythm):
            d = motif[(half + i) % len(motif)]
            if (b // 2) % 2 == 1:
                d += 2 if i % 3 == 0 else 0
            if b % 8 == 7 and i == len(rhythm) - 1:
                d = 7  # a cadence on the tonic an octave up
            m = degree(scale, root, d)
            add(lead, instrument(ex["lead"], midi_hz(m), beat * length * 0.9, rng), t0 + p * beat, 0.45)
    mix = lead + harm + low + kit
    fade = np.minimum(1, np.arange(n) / (0.05 * RATE)) * np.minimum(1, (n - np.arange(n)) / (1.0 * RATE))
    mix *= fade
    return 0.9 * mix / np.max(np.abs(mix))


# ---- the effects

def tone(f, dur, kind="sine", gain=1.0, attack=0.003, decay=None):
    n = int(dur * RATE)
    t = np.arange(n) / RATE
    if kind == "sine":
        w = np.sin(2 * np.pi * f * t)
    elif kind == "square":
        w = harmonics(f, t, SQUARE) * 0.8
    elif kind == "saw":
        w = harmonics(f, t, SAW) * 0.6
    elif kind == "bell":
        w = np.sin(2 * np.pi * f * t + 2 * np.exp(-t * 4) * np.sin(2 * np.pi * 3.5 * f * t))
    elif kind == "organ":
        w = harmonics(f, t, ORGAN) * 0.5
    else:
        raise ValueError(kind)
    e = env_ad(n, attack, decay if decay else dur / 2, 0.0 if decay else 0.4, 0.01)
    return gain * w * e


def sweep(f0, f1, dur, kind="sine", gain=1.0, log=True):
    n = int(dur * RATE)
    x = np.arange(n) / max(n - 1, 1)
    f = f0 * (f1 / f0) ** x if log else f0 + (f1 - f0) * x
    phase = 2 * np.pi * np.cumsum(f) / RATE
    w = np.sin(phase) if kind == "sine" else np.sign(np.sin(phase)) * 0.5
    return gain * w * env_ad(n, 0.005, dur, 1, 0.02)


def noise(dur, rng, gain=1.0, bright=True, decay=None):
    n = int(dur * RATE)
    x = rng.standard_normal(n)
    if bright:
        x = np.diff(x, prepend=0)
    else:
        x = np.convolve(x, np.ones(12) / 12, mode="same")
    e = np.exp(-np.arange(n) / RATE / decay) if decay else env_ad(n, 0.01, dur, 1, 0.05)
    return gain * x * e


def seq(parts, gap=0.0):
    return np.concatenate([np.concatenate([p, np.zeros(int(gap * RATE))]) for p in parts])


def over(dur, items):
    buf = np.zeros(int(dur * RATE))
    for at, sig in items:
        add(buf, sig, at)
    return buf


def notes(ms, dur, kind="sine", gap=0.0, gain=1.0):
    return seq([tone(midi_hz(m), dur, kind, gain) for m in ms], gap)


def applause(dur, density, rng, cheer=False):
    buf = np.zeros(int(dur * RATE))
    clap = [noise(0.03, rng, 0.8, True, 0.01) for _ in range(8)]
    count = int(density * dur)
    for i in range(count):
        at = rng.uniform(0, dur - 0.05)
        add(buf, clap[i % 8], at, rng.uniform(0.2, 1.0))
    bed = noise(dur, rng, 0.1, True)
    out = buf + bed
    if cheer:
        t = t_of(dur)
        out += 0.15 * np.sin(2 * np.pi * (600 + 80 * np.sin(2 * np.pi * 0.7 * t)) * t) * np.minimum(1, t)
    n = len(out)
    return out * np.minimum(1, np.arange(n) / (0.15 * RATE)) * np.minimum(1, (n - np.arange(n)) / (0.6 * RATE))


def effect(name, rng):
    C5, E5, G5, C6 = 72, 76, 79, 84
    fx = {
        "buzzer_soft": lambda: tone(330, 0.45, "square", 0.6, 0.01) + tone(415, 0.45, "square", 0.4, 0.01),
        "buzzer_strong": lambda: tone(110, 0.7, "saw", 1.0, 0.005) + tone(116, 0.7, "saw", 0.8, 0.005) + noise(0.7, rng, 0.05),
        "action": lambda: sweep(300, 900, 0.18, gain=0.8),
        "add_points": lambda: notes([C5, E5, G5], 0.08, "bell", gain=0.7),
        "applause": lambda: applause(2.5, 60, rng),
        "applause_emot": lambda: applause(1.2, 40, rng),
        "applause_huge": lambda: applause(4.5, 220, rng, cheer=True),
        "applause_medium": lambda: applause(3.0, 110, rng),
        "applause_small": lambda: applause(1.5, 25, rng),
        "applause_victory": lambda: applause(5.0, 260, rng, cheer=True) + over(5.0, [(0.2, notes([C5, E5, G5, C6], 0.2, "organ", gain=0.4))]),
        "banqueroute": lambda: seq([sweep(600, 80, 0.9, gain=0.8), noise(0.3, rng, 0.3, False, 0.1)]),
        "buddy_arrive": lambda: notes([G5, C6], 0.15, "bell", gain=0.6),
        "buddy_notif": lambda: notes([E5, G5, E5], 0.09, "bell", gain=0.5),
        "carousel_play": lambda: notes([60, 64, 67, 72, 76], 0.07, "square", gain=0.4),
        "carousel_stop": lambda: seq([tone(880, 0.05, "square", 0.5), tone(440, 0.3, "bell", 0.7)]),
        "carousel_scroll": lambda: tone(1200, 0.03, "square", 0.4, 0.001, 0.01),
        "chat": lambda: seq([tone(1500, 0.04, "sine", 0.5), tone(1900, 0.06, "sine", 0.5)]),
        "chat_open": lambda: sweep(500, 1500, 0.15, gain=0.5),
        "chrono_tick": lambda: tone(2000, 0.04, "square", 0.5, 0.001, 0.008),
        "coin": lambda: seq([tone(988, 0.07, "square", 0.5), tone(1319, 0.35, "square", 0.5, 0.002, 0.12)]),
        "correct": lambda: notes([C5, G5, C6], 0.12, "bell", gain=0.8),
        "countdown": lambda: tone(880, 0.15, "sine", 0.7, 0.002, 0.06),
        "countdown4": lambda: seq([tone(660, 0.15, "sine", 0.7, 0.002, 0.06)] * 3 + [tone(1320, 0.6, "sine", 0.8)], 0.85),
        "deception": lambda: seq([tone(392, 0.3, "saw", 0.5), tone(370, 0.3, "saw", 0.5), tone(349, 0.3, "saw", 0.5), tone(330, 0.8, "saw", 0.5)]),
        "dring": lambda: seq([tone(1400, 0.05, "sine", 0.6) + tone(1800, 0.05, "sine", 0.4)] * 8),
        "electrocution": lambda: noise(1.2, rng, 0.5) * (0.5 + 0.5 * np.sign(np.sin(2 * np.pi * 18 * t_of(1.2)))) + 0.3 * sweep(90, 140, 1.2, "square"),
        "end_stat_full": lambda: notes([C5, E5, G5, C6], 0.1, "bell", gain=0.7) + 0,
        "end_stat_gauge": lambda: sweep(200, 800, 0.8, "square", 0.3, log=False),
        "forbidden": lambda: seq([tone(220, 0.12, "square", 0.6), tone(220, 0.25, "square", 0.6)], 0.05),
        "hud_appear": lambda: sweep(200, 1200, 0.25, gain=0.5) + noise(0.25, rng, 0.05),
        "jingle1": lambda: notes([60, 64, 67, 72, 67, 72], 0.16, "organ", gain=0.6),
        "jingle2": lambda: notes([62, 66, 69, 74, 78, 81], 0.14, "bell", gain=0.6),
        "jingle3": lambda: notes([64, 67, 71, 76, 79, 83, 88], 0.12, "square", gain=0.4),
        "joker": lambda: seq([sweep(400, 1600, 0.2, gain=0.5), tone(1600, 0.3, "bell", 0.6)]),
        "ko": lambda: seq([tone(150, 0.1, "saw", 0.9), sweep(300, 60, 0.6, "square", 0.7)]),
        "level_up": lambda: notes([60, 64, 67, 72, 76, 79, 84], 0.09, "square", gain=0.4) + 0,
        "lost_game": lambda: notes([67, 66, 65, 64, 60], 0.3, "organ", gain=0.6),
        "new_achievement": lambda: seq([notes([C6, 88, 91], 0.08, "bell", gain=0.6), tone(midi_hz(96), 0.5, "bell", 0.6)]),
        "new_player": lambda: notes([E5, G5], 0.12, "organ", gain=0.5),
        "over": lambda: tone(1100, 0.05, "sine", 0.4, 0.002, 0.02),
        "popup_in": lambda: sweep(300, 700, 0.12, gain=0.5),
        "popup_out": lambda: sweep(700, 300, 0.12, gain=0.5),
        "punch": lambda: drum("kick", rng) + noise(0.35, rng, 0.4, False, 0.05),
        "question_start": lambda: seq([tone(523, 0.1, "bell", 0.6), tone(784, 0.4, "bell", 0.7)]),
        "question_stop": lambda: seq([tone(784, 0.1, "bell", 0.6), tone(392, 0.4, "bell", 0.7)]),
        "question_points": lambda: notes([G5, C6], 0.1, "square", gain=0.4),
        "reward": lambda: notes([C5, E5, G5, C6, G5, C6], 0.1, "bell", gain=0.6),
        "reveal": lambda: over(0.9, [(0, sweep(100, 2000, 0.6, gain=0.3)), (0.55, tone(1047, 0.35, "bell", 0.7))]),
        "score_up": lambda: sweep(500, 1500, 0.2, "square", 0.3),
        "score_down": lambda: sweep(1500, 500, 0.2, "square", 0.3),
        "send_answer": lambda: noise(0.2, rng, 0.4) * np.linspace(1, 0, int(0.2 * RATE)) + sweep(800, 1600, 0.2, gain=0.3),
        "shame_emot": lambda: notes([58, 57, 56], 0.25, "saw", gain=0.5),
        "stress_mode": lambda: seq([tone(740, 0.12, "square", 0.4), tone(0.01 + 622, 0.12, "square", 0.4)] * 6),
        "select": lambda: tone(1500, 0.06, "bell", 0.5),
        "square": lambda: tone(440, 0.25, "square", 0.5),
        "tching": lambda: tone(2637, 0.6, "bell", 0.6) + tone(3520, 0.6, "bell", 0.4),
        "tuto": lambda: notes([C5, E5], 0.18, "bell", gain=0.5),
        "type": lambda: noise(0.03, rng, 0.6, True, 0.006),
        "win_game": lambda: seq([notes([C5, C5, C5], 0.12, "organ", gain=0.6), tone(midi_hz(C6), 0.9, "organ", 0.7)]),
        "woosh": lambda: noise(0.45, rng, 0.6, False) * np.sin(np.pi * np.linspace(0, 1, int(0.45 * RATE))),
        "wrong": lambda: tone(140, 0.5, "saw", 0.8) + tone(147, 0.5, "saw", 0.6),
    }
    x = np.asarray(fx[name](), dtype=float)
    return 0.8 * x / np.max(np.abs(x))


# ---- encoding

def write_wav(path, x):
    pcm = (np.clip(x, -1, 1) * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def encode(x, out, fmt, kbps):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        write_wav(wav, x)
        if fmt == "mp3":
            # Variable rate: its first frame is a tag that declares the length of the file.
            subprocess.run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-V", "6" if kbps > 44 else "7", wav, out], check=True)
        else:
            # The index goes first ("faststart"), so that a player can start before the end.
            subprocess.run(["ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", wav, "-c:a", "aac",
                            "-b:a", f"{kbps}k", "-map_metadata", "-1", "-fflags", "+bitexact",
                            "-flags:a", "+bitexact", "-movflags", "+faststart", out], check=True)


def sound_source(name):
    if name.startswith("music_"):
        return "music." + name[len("music_"):]
    if name.startswith("buzzer_"):
        return "buzzers/" + name + ".mp3"
    if name == "timeout":
        return "question_stop.mp3"
    return name + ".mp3"


def make_sounds(manifest):
    root = os.path.join(ROOT, "data", "sounds")
    os.makedirs(os.path.join(root, "buzzers"), exist_ok=True)
    entries = [{"name": n, "source": sound_source(n)} for n in NAMES]
    with open(os.path.join(root, "sounds.json"), "w") as f:
        json.dump(entries, f, indent=1)
        f.write("\n")
    for i, e in enumerate(entries):
        if ".mp3" not in e["source"][1:] or e["name"] == "timeout":
            continue
        x = effect(e["name"], np.random.default_rng(500 + i))
        encode(x, os.path.join(root, e["source"]), "mp3", 48)
        manifest["data/sounds/" + e["source"]] = round(len(x) / RATE, 3)


def make_extracts(manifest):
    root = os.path.join(ROOT, "data", "extracts")
    os.makedirs(root, exist_ok=True)
    for ex in EXTRACTS:
        x = render_extract(ex)
        name = f"{ex['id']}.{ex['fmt']}"
        encode(x, os.path.join(root, name), ex["fmt"], 40)
        with open(os.path.join(root, f"{ex['id']}.spectrum"), "wb") as f:
            f.write(spectrum_file(spectrum_values(x)))
        manifest["data/extracts/" + name] = round(len(x) / RATE, 3)
        print("extract", name, ex["dur"], "s", file=sys.stderr)


def make_tone(prefix):
    """A test tone for the spectrum check: 2 s at 440 Hz, then 2 s at 3520 Hz."""
    t = t_of(2.0)
    x = np.concatenate([0.8 * np.sin(2 * np.pi * 440 * t), 0.8 * np.sin(2 * np.pi * 3520 * t)])
    encode(x, prefix + ".mp3", "mp3", 48)
    with open(prefix + ".spectrum", "wb") as f:
        f.write(spectrum_file(spectrum_values(x)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--only", choices=["sounds", "extracts"])
    ap.add_argument("--tone")
    args = ap.parse_args()
    if args.tone:
        make_tone(args.tone)
        return
    path = os.path.join(ROOT, "tools", "audio-manifest.json")
    manifest = {}
    if os.path.exists(path):
        with open(path) as f:
            manifest = json.load(f)
    if args.only in (None, "sounds"):
        make_sounds(manifest)
    if args.only in (None, "extracts"):
        make_extracts(manifest)
    with open(path, "w") as f:
        json.dump(dict(sorted(manifest.items())), f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
