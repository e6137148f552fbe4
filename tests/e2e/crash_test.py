#!/usr/bin/env python3
"""Photos survive the program being killed. fulgrenix-session saving every
frame of a 1080p or a 4K still into one desktop is killed with SIGKILL at
50 random moments while it saves. After each kill every file under a photo
name decodes whole with libjpeg (djpeg, its warnings included) and the
numbers run from 1 without a gap; the photos of earlier runs stay as they
were; a last run numbers on after them and clears what the killed runs
left behind.

    crash_test.py        (FULGRENIX_CRASH_SEED=N repeats a run's moments)
"""

import os
import random
import signal
import subprocess
import time

import desktop
from desktop import check

KILLS = 50
LONGEST_WAIT = 1.5  # seconds of saving before the kill, at most


def session_command(still, home, seconds):
    return [os.path.join(desktop.build_dir(), "fulgrenix-session"), "--camera", "still:" + still,
            "--threshold", "0", "--sound", "off", "--seconds", str(seconds), "--desktop", home]


def decodes_whole(path):
    # djpeg says "Premature end of JPEG file" and the like on standard error
    # and exits 2 for a warning, 1 for an error.
    result = subprocess.run(["djpeg", "-outfile", os.devnull, path], capture_output=True, timeout=60)
    return result.returncode == 0 and not result.stderr


def staging_files(folder):
    if not os.path.isdir(folder):
        return []
    return [n for n in os.listdir(folder) if n.startswith(".fulgrenix-") and n.endswith(".part")]


def stamp(path):
    st = os.stat(path)
    return st.st_size, st.st_mtime_ns


def test(folder):
    # Noise makes photos of megabytes, as a stormy night's grain does, so
    # that a kill finds a file being written as often as a frame encoded.
    stills = {}
    noise = random.Random(7)
    for name, width, height in (("1080p", 1920, 1080), ("4K", 3840, 2160)):
        stills[name] = os.path.join(folder, name + ".ppm")
        with open(stills[name], "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, height))
            f.write(noise.randbytes(width * height * 3))
    home = os.path.join(folder, "Desktop")
    photo_folder = os.path.join(home, "Fulgrenix")
    seed = int(os.environ.get("FULGRENIX_CRASH_SEED", "0")) or int(time.time())
    print("seed %d" % seed)
    rng = random.Random(seed)

    kept = {}  # photo name: size and time when first seen
    cut_short = 0
    for kill in range(KILLS):
        size = "1080p" if kill % 2 == 0 else "4K"
        before = set(desktop.photos(photo_folder))
        run = subprocess.Popen(session_command(stills[size], home, 3600), stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
        try:
            # Saving has begun once a new photo, or a photo this run is
            # writing, shows (the run clears the files killed runs left).
            mine = ".fulgrenix-%d-" % run.pid
            desktop.wait_for(lambda: run.poll() is not None or set(desktop.photos(photo_folder)) - before or
                             any(n.startswith(mine) for n in staging_files(photo_folder)),
                             120, "run %d to save" % kill)
            if run.poll() is not None:
                raise desktop.Fail("run %d ended by itself: %s" % (kill, run.stderr.read()))
            time.sleep(rng.uniform(0, LONGEST_WAIT))
        finally:
            run.send_signal(signal.SIGKILL)
            run.wait()
        run.stderr.close()
        check(run.returncode == -signal.SIGKILL, "run %d exit status %d" % (kill, run.returncode))

        names = desktop.photos(photo_folder)
        check(names == ["%08d.jpeg" % n for n in range(1, len(names) + 1)],
              "after kill %d the photo numbers have a gap or a stray: %s ... %s" % (kill, names[:3], names[-3:]))
        for name in names:
            if name in kept:
                continue
            path = os.path.join(photo_folder, name)
            check(decodes_whole(path), "after kill %d (%s) %s does not decode whole" % (kill, size, name))
            kept[name] = stamp(path)
        cut_short += len(staging_files(photo_folder)) > 0

    check(all(stamp(os.path.join(photo_folder, n)) == s for n, s in kept.items()), "an earlier photo was rewritten")
    print("%d kills, %d photos, %d kills during a file's writing" % (KILLS, len(kept), cut_short))

    # A run that ends as usual takes the numbers after them and clears the
    # staging files the killed runs left.
    result = subprocess.run(session_command(stills["1080p"], home, 0.5), capture_output=True, text=True, timeout=300)
    check(result.returncode == 0, "the last run: %s" % result.stderr)
    names = desktop.photos(photo_folder)
    new = names[len(kept):]
    check(names[:len(kept)] == sorted(kept) and new == ["%08d.jpeg" % n for n in range(len(kept) + 1, len(names) + 1)]
          and new, "the last run's photos are %s" % new[:3])
    check(all(decodes_whole(os.path.join(photo_folder, n)) for n in new), "a photo of the last run does not decode")
    check(staging_files(photo_folder) == [], "left behind: %s" % staging_files(photo_folder))


if __name__ == "__main__":
    desktop.main(test)
