#!/usr/bin/env python3
"""The scanner's detector scored over a set of filmed nights made here.

Each night is drawn frame by frame (a grey sky with grain, flashes, and
the things that are not lightning: a camera's exposure darkening after a
flash and ramping its gain, a light switched on, headlights sweeping
through, dusk), encoded with FFmpeg as a phone would (H.264), written with
its ground truth beside it (NAME.json: the lit frames of every flash), and
scanned by the real fulgrenix-scan at its defaults. A flash is found when
an event holds one of its lit frames; an event that holds none, or a
second event on one flash, is false.

    score_detector.py FULGRENIX_SCAN [--keep DIR]

Prints a line per night and the totals; exits 0 when every flash is found
and there is at most one false event per twenty flashes.
"""

import csv
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 320, 180


class Night:
    def __init__(self, name, fps, seconds, sky=32, grain=8, crf=18, flicker=0.0):
        self.name, self.fps, self.frames = name, fps, int(seconds * fps)
        self.sky, self.grain, self.crf, self.flicker = sky, grain, crf, flicker
        self.flashes = []  # lit frames of each flash
        self.whole = [0.0] * self.frames  # grey levels added to the whole picture
        self.gain = [1.0] * self.frames
        self.rects = [[] for _ in range(self.frames)]  # (y0, y1, x0, x1, add)
        self.discs = [[] for _ in range(self.frames)]  # (cx, cy, r, add)

    def frame(self, t):
        return int(round(t * self.fps))

    def flash(self, t, strokes, where="whole", dip=None):
        """strokes: (frames after the first, frames lit, grey levels added).
        where: whole, corner (lower right sixth), or rolling (the first
        frame of each stroke lit only in its lower half, as a rolling
        shutter catches it). dip: (grey levels, seconds) the camera
        darkens the picture by once the flash is over."""
        first, lit = self.frame(t), set()
        for offset, length, add in strokes:
            for k in range(length):
                i = first + offset + k
                if where == "corner":
                    self.rects[i].append((HEIGHT * 2 // 3, HEIGHT, WIDTH // 2, WIDTH, add * 3))
                elif where == "rolling" and k == 0:
                    self.rects[i].append((HEIGHT // 2, HEIGHT, 0, WIDTH, add))
                else:
                    self.whole[i] += add
                lit.add(i)
        self.flashes.append(sorted(lit))
        if dip:
            depth, seconds = dip
            start, n = max(lit) + 1, self.frame(seconds)
            for k in range(n):
                if start + k < self.frames:
                    # Down at once, back slowly, as automatic exposure does.
                    self.whole[start + k] -= depth * (1 - k / n)

    def flicker_flash(self, t, seconds, add):
        """Intra-cloud light: a flash that wavers for `seconds`."""
        first, lit = self.frame(t), []
        rng = random.Random(first)
        for k in range(self.frame(seconds)):
            self.whole[first + k] += add * (0.5 + 0.5 * rng.random())
            lit.append(first + k)
        self.flashes.append(lit)

    def ramp(self, t, seconds, gain, hold):
        """The camera's gain up to `gain` over `seconds`, held, then back."""
        a, n, h = self.frame(t), max(1, self.frame(seconds)), self.frame(hold)
        for i in range(a, self.frames):
            up = min(1.0, (i - a) / n) - min(1.0, max(0.0, (i - a - n - h) / n))
            self.gain[i] *= 1 + (gain - 1) * up

    def light(self, t, seconds, x0, x1, add):
        for i in range(self.frame(t), min(self.frames, self.frame(t + seconds))):
            self.rects[i].append((0, HEIGHT, x0, x1, add))

    def headlights(self, t, seconds, add, radius):
        """A car's lights crossing the picture, growing as it comes nearer."""
        a, n = self.frame(t), self.frame(seconds)
        for k in range(n):
            if a + k < self.frames:
                s = k / n
                cx = -radius + s * (WIDTH + 2 * radius)
                r = radius * (0.4 + 0.6 * (1 - abs(2 * s - 1)))
                self.discs[a + k].append((cx, HEIGHT * 0.6, r, add))

    def dusk(self, t, per_second):
        for i in range(self.frame(t), self.frames):
            self.whole[i] += per_second * (i - self.frame(t)) / self.fps


def table(add, gain, sky):
    return bytes(max(0, min(255, int(round((sky + v + add) * gain)))) for v in range(256))


def draw(night, path):
    """The night as an H.264 film, its frames piped to FFmpeg as grey."""
    rng = random.Random(night.name)
    # A few frames of grain, drawn once: the sky's grain as offsets.
    grains = [bytes(rng.randrange(2 * night.grain + 1) for _ in range(WIDTH * HEIGHT)) for _ in range(6)]
    encoder = subprocess.Popen(
        ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s", f"{WIDTH}x{HEIGHT}",
         "-r", str(night.fps), "-i", "-", "-c:v", "libx264", "-preset", "veryfast", "-crf", str(night.crf),
         "-pix_fmt", "yuv420p", path],
        stdin=subprocess.PIPE)
    tables = {}

    def lookup(add, gain):
        key = (round(add, 1), round(gain, 4))
        if key not in tables:
            tables[key] = table(key[0], key[1], night.sky - night.grain)
        return tables[key]

    try:
        for i in range(night.frames):
            grain = grains[rng.randrange(len(grains))]
            whole = night.whole[i] + (rng.gauss(0, night.flicker) if night.flicker else 0)
            plain = lookup(whole, night.gain[i])
            if not night.rects[i] and not night.discs[i]:
                encoder.stdin.write(grain.translate(plain))
                continue
            rows = []
            for y in range(HEIGHT):
                row = grain[y * WIDTH:(y + 1) * WIDTH]
                spans = [(x0, x1, add) for y0, y1, x0, x1, add in night.rects[i] if y0 <= y < y1]
                for cx, cy, r, add in night.discs[i]:
                    if abs(y - cy) < r:
                        half = (r * r - (y - cy) ** 2) ** 0.5
                        spans.append((max(0, int(cx - half)), min(WIDTH, int(cx + half)), add))
                extra = [0.0] * WIDTH if spans else None
                for x0, x1, add in spans:
                    for x in range(max(0, x0), min(WIDTH, x1)):
                        extra[x] += add
                if extra is None:
                    rows.append(row.translate(plain))
                    continue
                out = bytearray(WIDTH)
                x = 0
                while x < WIDTH:
                    e, end = extra[x], x
                    while end < WIDTH and extra[end] == e:
                        end += 1
                    out[x:end] = row[x:end].translate(lookup(whole + e, night.gain[i]))
                    x = end
                rows.append(bytes(out))
            encoder.stdin.write(b"".join(rows))
    finally:
        encoder.stdin.close()
        if encoder.wait() != 0:
            raise RuntimeError(f"ffmpeg could not encode {path}")


def nights():
    out = []
    n = Night("return-strokes", 30, 40)
    for k, t in enumerate([2, 7, 12, 17, 22, 27, 32, 36.5]):
        # Three to five strokes 40 to 100 ms apart, the camera darkening
        # after each flash for 0.8 s.
        strokes = [(0, 1, 70)] + [(2 + 3 * s + k % 2, 1 + s % 2, 40 + 10 * s) for s in range(2 + k % 3)]
        n.flash(t, strokes, dip=(10, 0.8))
    out.append(n)

    n = Night("long-flashes", 30, 40)
    for k, t in enumerate([2, 8, 14, 20, 26, 32]):
        length = [10, 15, 20, 25, 30, 12][k]
        n.flash(t, [(0, length, 60)])
        # A weak stroke soon after, 0.27 s to 0.6 s.
        if k % 2 == 0:
            n.flash(t + length / 30 + 0.27 + 0.1 * k, [(0, 2, 15)])
    out.append(n)

    n = Night("rolling-shutter-60fps", 60, 30, grain=10)
    for k, t in enumerate([2, 6, 10, 14, 18, 22, 26]):
        n.flash(t, [(0, 3 + k, 50), (8 + k, 2, 35)], where="rolling")
    out.append(n)

    n = Night("corner-and-faint", 30, 30)
    for k, t in enumerate([2, 6, 10, 14, 18, 22, 26]):
        n.flash(t, [(0, 1 + k % 3, 12 + 4 * (k % 2))], where="corner" if k % 2 else "whole")
    out.append(n)

    n = Night("low-bitrate", 30, 30, grain=14, crf=32, flicker=0.25)
    for t in [3, 9, 15, 21, 27]:
        n.flash(t, [(0, 2, 14)])
    out.append(n)

    n = Night("headlights", 30, 40, sky=40)
    for t, seconds in [(1, 2.5), (8, 3.5), (15, 2.0), (24, 4.0), (33, 3.0)]:
        n.headlights(t, seconds, 150, 60)
    for t in [5, 12.5, 20, 29.5, 37.5]:
        n.flash(t, [(0, 2, 40)])
    out.append(n)

    n = Night("exposure-and-lights", 30, 40, sky=60)
    n.dusk(0, 0.3)
    for t in [2, 12, 22, 32]:
        n.ramp(t, 0.4, 1.12, 3)
    n.light(6, 2, 200, 300, 120)
    n.light(27, 3, 0, 60, 90)
    for t in [9, 18.5, 25, 36]:
        n.flash(t, [(0, 3, 40)])
    out.append(n)

    # A crowded night: flashes in bursts a second or so apart, some with
    # the camera darkening after them, among headlights, a lamp and a gain
    # ramp (the picture of levels.png in the README).
    n = Night("crowded-night", 30, 90)
    bursts = [[3, 4.2, 5.0], [12, 12.8, 14.5, 15.1], [24, 27], [33, 33.6, 34.4, 36], [45, 46, 47.2],
              [55, 57, 57.7], [66, 67, 70, 71.5], [80, 82, 84.5, 85.2]]
    k = 0
    for burst in bursts:
        for t in burst:
            strokes = [(0, 1 + k % 2, 45 + 5 * (k % 4))] + [(3 + 2 * s, 1, 30) for s in range(k % 3)]
            n.flash(t, strokes, dip=(6, 0.6) if k % 4 == 1 else None)
            k += 1
    n.headlights(18, 3, 150, 60)
    n.light(38.5, 3, 220, 320, 100)
    n.ramp(60, 0.4, 1.12, 2)
    out.append(n)

    n = Night("intra-cloud", 30, 30)
    for t in [3, 10, 17, 24]:
        n.flicker_flash(t, 0.5, 30)
    out.append(n)
    return out


def scan(program, night, folder):
    film = os.path.join(folder, night.name + ".mp4")
    draw(night, film)
    with open(os.path.join(folder, night.name + ".json"), "w") as f:
        json.dump({"fps": night.fps, "frames": night.frames, "flashes": night.flashes}, f)
    results = os.path.join(folder, night.name + "-lightning")
    run = subprocess.run([program, "-q", "-o", results, film], capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        raise RuntimeError(f"fulgrenix-scan failed on {night.name}: {run.stderr}")
    events = {}
    with open(os.path.join(results, "report.csv")) as f:
        for row in csv.DictReader(f):
            if row["event"]:
                events.setdefault(int(row["event"]), set()).add(int(row["frame"]))
    return events


def score(night, events):
    lit_of = {}
    for k, frames in enumerate(night.flashes):
        for i in frames:
            lit_of[i] = k
    found, false = set(), 0
    for frames in events.values():
        flashes = {lit_of[i] for i in frames if i in lit_of}
        new = flashes - found
        if not new:
            false += 1  # no lit frame, or a flash already found: split
        found |= flashes
    return len(found), len(night.flashes), false


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = sys.argv[1]
    keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None
    folder = keep or tempfile.mkdtemp(prefix="fulgrenix-score-")
    os.makedirs(folder, exist_ok=True)
    total_found = total = total_false = 0
    try:
        print(f"{'night':24} {'found':>9} {'false':>6}")
        for night in nights():
            found, flashes, false = score(night, scan(program, night, folder))
            total_found, total, total_false = total_found + found, total + flashes, total_false + false
            print(f"{night.name:24} {found:>4} of {flashes:<2} {false:>6}")
        print(f"{'all':24} {total_found:>4} of {total:<2} {total_false:>6}")
    finally:
        if keep is None:
            shutil.rmtree(folder, ignore_errors=True)
    ok = total_found == total and total_false * 20 <= total
    if not ok:
        print("goal: every flash found and at most one false event in twenty flashes")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
