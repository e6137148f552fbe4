#!/usr/bin/env python3
"""fulgrenix-session end to end: its summary, the photo files, the
screenshot and the beeps it reports, and its exit status.

    session_test.py storm|still|errors|dpi|stopped [--keep-screenshot FILE]
"""

import os
import shutil
import signal
import subprocess
import sys
import time

import desktop
from desktop import check

KEYS = ["frames", "photos", "beeps", "errors", "folder"]


def session(*args, status=0):
    result = subprocess.run([os.path.join(desktop.build_dir(), "fulgrenix-session")] + list(args),
                            capture_output=True, text=True, timeout=300)
    check(result.returncode == status, "exit status %d: %s" % (result.returncode, result.stderr.strip()))
    return summary_of(result.stdout)


def summary_of(stdout):
    lines = stdout.splitlines()
    check([line.split(":", 1)[0] for line in lines[:5]] == KEYS, "summary lines: %r" % lines[:5])
    summary = {k: v.strip() for k, v in (line.split(":", 1) for line in lines[:5])}
    for key in KEYS[:4]:
        check(summary[key].isdigit(), "%s: %s" % (key, summary[key]))
        summary[key] = int(summary[key])
    errors = lines[5:]
    check(all(line.startswith("error: ") for line in errors), "after the summary: %r" % errors)
    return summary, [line[len("error: "):] for line in errors]


def storm(folder, keep):
    shot, wav = os.path.join(folder, "main-window.png"), os.path.join(folder, "beeps.wav")
    home = os.path.join(folder, "Desktop")
    s, errors = session("--camera", "storm:640x480:7", "--threshold", "55", "--seconds", "30", "--desktop", home,
                        "--screenshot", shot, "--wav", wav)
    # 30 s at a tick every 41 ms, less the time the beeps hold the thread.
    check(600 <= s["frames"] <= 30000 // 41 + 1, "%d frames" % s["frames"])
    check(s["folder"] == os.path.join(os.path.realpath(home), "Fulgrenix"), "folder %s" % s["folder"])
    names = desktop.photos(s["folder"])
    check(s["photos"] == len(names) and len(names) >= 3, "%d photos reported, %d on disk" % (s["photos"], len(names)))
    check(len(names) < s["frames"] // 10, "the quiet sky triggered: %d photos" % len(names))
    check(all(desktop.is_jpeg(os.path.join(s["folder"], n)) for n in names), "a photo is not a JPEG")
    check(s["errors"] == 0 and errors == [], "errors: %r" % errors)
    runs = desktop.tone_runs(wav)
    check(s["beeps"] >= 1 and len(runs) == 2 * s["beeps"], "%d beeps reported, %d tones heard" % (s["beeps"], len(runs)))
    check(desktop.png_size(shot) == (436, 262), "screenshot of %dx%d" % desktop.png_size(shot))
    if keep:
        shutil.copyfile(shot, keep)


def still(folder, _keep):
    picture = os.path.join(folder, "still.ppm")
    desktop.write_ppm(picture, 160, 120, (255, 180, 60))  # every frame reaches 100 %
    s, errors = session("--camera", "still:" + picture, "--seconds", "4", "--sound", "on", "--desktop", folder)
    check(s["frames"] >= 90, "%d frames" % s["frames"])
    check(s["photos"] == s["frames"] == len(desktop.photos(s["folder"])), "frames %d, photos %d" % (s["frames"], s["photos"]))
    # The alert waits for half a second without a flash: one, after Stop.
    check(s["beeps"] == 1, "%d beeps" % s["beeps"])
    check(s["errors"] == 0, "errors: %r" % errors)
    # A second run into the same folder counts the files it rewrote.
    s2, _ = session("--camera", "still:" + picture, "--seconds", "1", "--sound", "off", "--desktop", folder)
    check(s2["photos"] == s2["frames"] and s2["beeps"] == 0, "second run: %r" % s2)


def errors(folder, _keep):
    # A file where the photo folder should be: every save fails.
    with open(os.path.join(folder, "Fulgrenix"), "w") as f:
        f.write("not a folder")
    # Any box makes the run a failed one.
    s, texts = session("--camera", "storm:64x48", "--threshold", "0", "--seconds", "2", "--desktop", folder,
                       status=1)
    check(s["photos"] == 0, "%d photos" % s["photos"])
    check(s["errors"] >= 1 and len(texts) >= 1, "errors %d: %r" % (s["errors"], texts))
    check(len(texts) == len(set(texts)), "repeated texts: %r" % texts)
    check(any("Fulgrenix" in t and "00000001.jpeg" in t for t in texts), "texts: %r" % texts)


def shared(folder, _keep):
    """Two programs saving every frame into one folder that holds earlier
    photos: nothing is replaced, every frame of each has its own file."""
    picture = os.path.join(folder, "still.ppm")
    desktop.write_ppm(picture, 320, 240, (255, 255, 255))
    photo_folder = os.path.join(folder, "Fulgrenix")
    os.makedirs(photo_folder)
    for n in range(1, 41):
        with open(os.path.join(photo_folder, "%08d.jpeg" % n), "w") as f:
            f.write("earlier %d" % n)
    command = [os.path.join(desktop.build_dir(), "fulgrenix-session"), "--camera", "still:" + picture,
               "--threshold", "0", "--sound", "off", "--seconds", "20", "--desktop", folder]
    runs = [subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) for _ in range(2)]
    frames = []
    for run in runs:
        out, err = run.communicate(timeout=300)
        check(run.returncode == 0, "exit status %d: %s" % (run.returncode, err))
        lines = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
        check(lines["errors"] == "0", "errors: %s" % out)
        frames.append(int(lines["frames"]))
    names = desktop.photos(photo_folder)
    check(names == ["%08d.jpeg" % n for n in range(1, 41 + sum(frames))],
          "%d frames, %d files: %s ... %s" % (sum(frames), len(names), names[:2], names[-2:]))
    for n in range(1, 41):
        with open(os.path.join(photo_folder, "%08d.jpeg" % n)) as f:
            check(f.read() == "earlier %d" % n, "photo %d of the earlier run was replaced" % n)
    check(all(desktop.is_jpeg(os.path.join(photo_folder, n)) for n in names[40:]), "a new photo is not a JPEG")


def dpi(folder, _keep):
    shot = os.path.join(folder, "big.png")
    session("--camera", "none", "--seconds", "0", "--dpi", "144", "--screenshot", shot, "--desktop", folder)
    width, height = desktop.png_size(shot)
    check(width > 436 * 5 // 4 and height > 262 * 5 // 4, "at 144 dpi the window is %dx%d" % (width, height))


def stopped(folder, _keep):
    """Ctrl-C or SIGTERM in the middle of a long run: Stop and the close as
    the operator does them, the summary so far, and the shell's status for
    that signal."""
    cases = [(signal.SIGINT, "real", 130), (signal.SIGTERM, "real", 143), (signal.SIGINT, "virtual", 130)]
    for number, clock, status in cases:
        desk = os.path.join(folder, "%s-%s" % (number.name, clock))
        run = subprocess.Popen([os.path.join(desktop.build_dir(), "fulgrenix-session"), "--camera", "storm:64x48",
                                "--threshold", "0", "--seconds", "3600", "--clock", clock, "--desktop", desk,
                                "--sound", "off"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        photo_folder = os.path.join(desk, "Fulgrenix")
        # Signalled once detection is under way: photos are coming.
        deadline = time.monotonic() + 60
        while not desktop.photos(photo_folder) and time.monotonic() < deadline and run.poll() is None:
            time.sleep(0.1)
        check(run.poll() is None, "%s %s: the run ended by itself" % (number.name, clock))
        run.send_signal(number)
        try:
            out, err = run.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            run.kill()
            raise desktop.Fail("%s %s: still running 30 s after the signal" % (number.name, clock))
        check(run.returncode == status, "%s %s: exit status %d: %s" % (number.name, clock, run.returncode, err))
        check(number.name in err, "%s %s: %r" % (number.name, clock, err))
        s, texts = summary_of(out)
        written = len(desktop.photos(photo_folder))
        check(s["frames"] > 0 and 0 < s["photos"] == written, "%s %s: %r, %d files" % (number.name, clock, s, written))
        check(s["errors"] == 0 and texts == [], "%s %s: %r" % (number.name, clock, texts))
        # Stopped, then closed: nothing is written after the program ended.
        time.sleep(0.5)
        check(len(desktop.photos(photo_folder)) == written, "%s %s: photos after the end" % (number.name, clock))


if __name__ == "__main__":
    case = sys.argv[1]
    keep = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--keep-screenshot" else None
    test = {"storm": storm, "still": still, "errors": errors, "shared": shared, "dpi": dpi, "stopped": stopped}[case]

    def fulgrenix_session(folder):
        test(folder, keep)

    desktop.main(fulgrenix_session)
