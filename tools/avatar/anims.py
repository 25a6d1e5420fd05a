"""The skeletal animations, as local joint matrices per frame (30 frames a second)."""

import math

import numpy as np

import body
import dae


def rx(d):
    a = math.radians(d)
    return np.array([[1, 0, 0, 0], [0, math.cos(a), -math.sin(a), 0],
                     [0, math.sin(a), math.cos(a), 0], [0, 0, 0, 1]])


def ry(d):
    a = math.radians(d)
    return np.array([[math.cos(a), 0, math.sin(a), 0], [0, 1, 0, 0],
                     [-math.sin(a), 0, math.cos(a), 0], [0, 0, 0, 1]])


def rz(d):
    a = math.radians(d)
    return np.array([[math.cos(a), -math.sin(a), 0, 0], [math.sin(a), math.cos(a), 0, 0],
                     [0, 0, 1, 0], [0, 0, 0, 1]])


def local(name, rot=(0, 0, 0), move=(0, 0, 0)):
    parent = dict((n, p) for n, p, _ in body.JOINTS)[name]
    offset = body.POS[name] - (body.POS[parent] if parent else 0)
    return dae.translation(offset + np.asarray(move, float)) @ ry(rot[1]) @ rz(rot[2]) @ rx(rot[0])


def S(p, k=1, ph=0.0):
    return math.sin(2 * math.pi * (k * p) + ph)


def pose_wait(p):
    return {
        "hips": dict(move=(0, 0.35 * S(p, 2), 0), rot=(0, 2 * S(p), 1.2 * S(p))),
        "spine": dict(rot=(1.2 * S(p, 1, 0.5), 0, -0.8 * S(p))),
        "chest": dict(rot=(1.5 * S(p, 1, 1.0), -1.5 * S(p), 0)),
        "neck": dict(rot=(0, 0, 0)),
        "head": dict(rot=(2 * S(p, 1, 0.3), 4 * S(p, 1, 1.2), 3 * S(p, 1, 0.8))),
        "arm_L": dict(rot=(3 * S(p, 1, 0.2), 0, -4 + 1.5 * S(p))),
        "arm_R": dict(rot=(-3 * S(p, 1, 0.2), 0, 4 + 1.5 * S(p))),
        "forearm_L": dict(rot=(10 + 3 * S(p), 0, 0)),
        "forearm_R": dict(rot=(10 - 3 * S(p), 0, 0)),
        "thigh_L": dict(rot=(0, 0, -1.2 * S(p))),
        "thigh_R": dict(rot=(0, 0, -1.2 * S(p))),
    }


def pose_warm(p):
    b = abs(S(p, 1))
    return {
        "hips": dict(move=(0, -2.2 * b, 0), rot=(0, 8 * S(p), 0)),
        "chest": dict(rot=(6, -6 * S(p), 0)),
        "head": dict(rot=(-4 + 4 * b, 5 * S(p), 0)),
        "arm_L": dict(rot=(60 + 25 * S(p), 0, 18)),
        "arm_R": dict(rot=(60 - 25 * S(p), 0, -18)),
        "forearm_L": dict(rot=(95, 0, 0)),
        "forearm_R": dict(rot=(95, 0, 0)),
        "thigh_L": dict(rot=(10 * b, 0, 4)),
        "thigh_R": dict(rot=(10 * b, 0, -4)),
        "shin_L": dict(rot=(-16 * b, 0, 0)),
        "shin_R": dict(rot=(-16 * b, 0, 0)),
    }


def pose_dance(p):
    s = S(p)
    return {
        "hips": dict(move=(1.5 * s, 1.2 * S(p, 2), 0), rot=(0, 6 * s, -5 * s)),
        "spine": dict(rot=(0, 0, 4 * s)),
        "chest": dict(rot=(0, -8 * s, 6 * s)),
        "head": dict(rot=(4 * S(p, 2), 0, -6 * s)),
        "arm_L": dict(rot=(35, 0, 30 + 16 * s)),
        "arm_R": dict(rot=(35, 0, -30 + 16 * s)),
        "forearm_L": dict(rot=(80 + 15 * S(p, 2), 0, 0)),
        "forearm_R": dict(rot=(80 - 15 * S(p, 2), 0, 0)),
        "thigh_L": dict(rot=(6 * max(0, s), 0, 3)),
        "thigh_R": dict(rot=(6 * max(0, -s), 0, -3)),
        "shin_L": dict(rot=(-10 * max(0, s), 0, 0)),
        "shin_R": dict(rot=(-10 * max(0, -s), 0, 0)),
    }


def pose_cheer(p):
    b = abs(S(p))
    return {
        "hips": dict(move=(0, 3.5 * b, 0)),
        "chest": dict(rot=(-4, 0, 3 * S(p))),
        "head": dict(rot=(-10, 0, 6 * S(p))),
        "arm_L": dict(rot=(0, 0, 150 + 14 * S(p, 1, 0.6))),
        "arm_R": dict(rot=(0, 0, -150 + 14 * S(p, 1, 0.6))),
        "forearm_L": dict(rot=(0, 0, 12 * S(p, 1, 1.0))),
        "forearm_R": dict(rot=(0, 0, 12 * S(p, 1, 1.0))),
        "thigh_L": dict(rot=(0, 0, 3 + 3 * b)),
        "thigh_R": dict(rot=(0, 0, -3 - 3 * b)),
    }


def pose_clap(p):
    c = 0.5 + 0.5 * math.cos(2 * math.pi * 2 * p)  # 1: hands apart, 0: together
    b = abs(S(p, 2))
    return {
        "hips": dict(move=(0, 1.2 * b, 0)),
        "chest": dict(rot=(-3, 4 * S(p), 0)),
        "head": dict(rot=(-6 + 3 * b, 6 * S(p), 4 * S(p))),
        "arm_L": dict(rot=(62, -6, 4 + 16 * c)),
        "arm_R": dict(rot=(62, 6, -4 - 16 * c)),
        "forearm_L": dict(rot=(58, 0, -18 - 16 * (1 - c))),
        "forearm_R": dict(rot=(58, 0, 18 + 16 * (1 - c))),
    }


ANIMATIONS = [("wait", 60, pose_wait), ("warm3", 40, pose_warm), ("danse_epaule", 48, pose_dance),
              ("public2", 40, pose_cheer), ("public3", 40, pose_clap)]


def frames(pose, n, p0=None):
    out = {name: [] for name in body.NAMES}
    for f in range(n):
        p = f / n if p0 is None else p0
        poses = pose(p)
        for name in body.NAMES:
            out[name].append(local(name, **poses.get(name, {})))
    return out


def write(path, name):
    for n, count, pose in ANIMATIONS:
        if n == name:
            tracks = frames(pose, count)
            dae.write_animation(path, count, [(j, tracks[j]) for j in body.NAMES], body.joints())
