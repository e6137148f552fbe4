#!/usr/bin/env python3
"""The real fulgrenix on an X server of its own, worked with the real mouse
and keyboard as a person would, checked by its photos, its beeps and a
screenshot that the X server takes.

    real_window_test.py storm|still [--keep-screenshot FILE]
"""

import os
import shutil
import subprocess
import sys
import time

import desktop
from desktop import check

BTNFACE = (212, 208, 200)
SKY_BLUE = (166, 202, 240)
YELLOW = (255, 255, 0)
STILL_COLOUR = (255, 180, 60)  # red at full scale: every frame reaches 100 %

# Where things are in the main window's client area.
START = (352, 15)          # Button1
ABOUT = (406, 15)          # Button2
LOWER = (338, 116)         # UpDown1's lower arrow
FACE = (345, 80)           # plain window face below the check box
GAUGE_TOP = (362, 146)     # inside the gauge, top left
STRIP_ROW = 250            # through the history strip
THUMB_AT_TOP = (340, 144)  # TrackBar1's thumb at 100 %
LEVEL_LABEL = (326, 121, 30, 13)  # Label3


def mean(picture):
    values = [sum(px) / 3 for row in picture.rows for px in row]
    return sum(values) / len(values)


def run(folder, camera, keep):
    x = desktop.XServer()
    program = None
    try:
        home = os.path.join(folder, "Desktop")
        os.makedirs(home)
        wav = os.path.join(folder, "beeps.wav")
        settings = {"FULGRENIX_AUDIO": "wav:" + wav, "FULGRENIX_DESKTOP": home}
        if camera == "storm":
            settings["FULGRENIX_CAMERA"] = "storm:640x480:7"
        else:
            picture = os.path.join(folder, "still.ppm")
            desktop.write_ppm(picture, 320, 240, STILL_COLOUR)
            settings["FULGRENIX_CAMERA"] = "still:" + picture
        for name in ("FULGRENIX_DISPLAY", "FULGRENIX_DPI", "FULGRENIX_SHOW", "FULGRENIX_DRIVE_C"):
            os.environ.pop(name, None)
        program = desktop.start_program([os.path.join(desktop.build_dir(), "fulgrenix")], x.env(**settings), folder)

        window = x.find_window("Fulgrenix")
        check(window is not None, "no window titled Fulgrenix")
        _, left, top, width, height = window
        check((width, height) == (436, 262), "the window is %dx%d" % (width, height))
        # No window manager, no frame: the outer corner is the client area's.
        check((left, top) == (0, 0), "the window is at %d,%d, not where it was designed" % (left, top))

        def at(point):
            return left + point[0], top + point[1]

        if camera == "storm":
            # Level 55 %: the lower arrow 45 times.
            for _ in range(45):
                x.click(*at(LOWER))
        else:
            # Level 50 %: the thumb dragged half way down its 88-pixel channel.
            x.drag(*at(THUMB_AT_TOP), *at((THUMB_AT_TOP[0], THUMB_AT_TOP[1] + 44)))
        x.click(*at(START))
        time.sleep(20 if camera == "storm" else 3)
        # The night sky is looked at while the live view runs: after "Stop"
        # it keeps the last frame, which may be a flash. A shot that falls
        # on one is taken again once it has passed (a few frames at most).
        sky = x.screenshot(folder).crop(left, top, width, height)
        for _ in range(40):
            if camera != "storm" or mean(sky.crop(3, 3, 320, 238)) < 80:
                break
            time.sleep(0.25)
            sky = x.screenshot(folder).crop(left, top, width, height)
        x.click(*at(START))
        time.sleep(1.5)  # the last double beep

        shot = x.screenshot(folder).crop(left, top, width, height)
        desktop.write_png(os.path.join(folder, "real-window.png"), shot)
        if keep:
            shutil.copyfile(os.path.join(folder, "real-window.png"), keep)
        check(shot.pixel(*FACE) == BTNFACE, "window face %s" % (shot.pixel(*FACE),))
        strip = [shot.pixel(i, STRIP_ROW) for i in range(436)]
        check(YELLOW in strip, "no triggered frame in the history strip")
        check((255, 255, 255) in strip or camera == "still", "no quiet frame in the history strip")
        if camera == "storm":
            check(mean(sky.crop(3, 3, 320, 238)) < 80, "the night sky is not dark")
            check(mean(shot.crop(356, 80, 80, 60)) > mean(sky.crop(3, 3, 320, 238)),
                  "the thumbnail does not show a flash")
            check(shot.pixel(*GAUGE_TOP) == (0, 0, 0), "the gauge's top is not black")
        else:
            for point in ((13, 13), (300, 200), (370, 100)):  # live picture, thumbnail
                check(shot.pixel(*point) == STILL_COLOUR, "pixel %s is %s" % (point, shot.pixel(*point)))
            check(shot.pixel(*GAUGE_TOP) == SKY_BLUE, "the gauge is not full")
            # The label reads as the scripted session's does at 50 %.
            reference = os.path.join(folder, "at-50.png")
            subprocess.run([os.path.join(desktop.build_dir(), "fulgrenix-session"), "--camera", "none",
                            "--seconds", "0", "--threshold", "50", "--desktop", folder, "--screenshot", reference],
                           check=True, capture_output=True, timeout=60)
            label = shot.crop(*LEVEL_LABEL)
            check(label.rows == desktop.read_png(reference).crop(*LEVEL_LABEL).rows,
                  "after the drag the level label does not read 50%")

        if camera == "storm":
            x.click(*at(ABOUT))
            about = x.find_window("A propos")
            check(about is not None, "no about window")
            _, a_left, a_top, a_width, a_height = about
            check((a_width, a_height) == (337, 192), "the about window is %dx%d" % (a_width, a_height))
            check(abs(a_left + a_width // 2 - 512) <= 4 and abs(a_top + a_height // 2 - 384) <= 12,
                  "the about window is not centred")
            x.click(a_left + 172, a_top + 176)  # OK
            desktop.wait_for(lambda: x.find_window("A propos", timeout=0) is None, 5, "the about window to go")

        x.click(*at((160, 120)))
        x.key("alt+F4")
        try:
            code = program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise desktop.Fail("Alt+F4 did not close the program")
        check(code == 0, "exit status %d" % code)
        check("X error" not in desktop.output_tail(program.log, 1000), "the program met an X error")
        program = None

        folder_of_photos = os.path.join(home, "Fulgrenix")
        names = desktop.photos(folder_of_photos)
        check(len(names) >= (1 if camera == "storm" else 40), "%d photos" % len(names))
        check(names[0] == "00000001.jpeg", "numbering starts at %s" % names[0])
        check(all(desktop.is_jpeg(os.path.join(folder_of_photos, n)) for n in names), "a photo is not a JPEG")

        runs = desktop.tone_runs(wav)
        check(len(runs) >= 2, "%d tones in the WAV file" % len(runs))
        (start1, length1, f1), (start2, length2, f2) = runs[0], runs[1]
        check(abs(length1 - 0.1) < 0.005 and abs(length2 - 0.4) < 0.005, "tones of %.3f and %.3f s" % (length1, length2))
        check(abs(start2 - start1 - 0.15) < 0.03, "the second tone follows after %.3f s" % (start2 - start1))
        check(all(abs(f - 550) < 30 for f in (f1, f2)), "tones at %.0f and %.0f Hz" % (f1, f2))
    finally:
        if program is not None:
            program.kill()
            program.wait()
        x.stop()


def density(folder):
    """The display's own density: Xvfb -dpi 144, and Xft.dpi 144 (how the
    desktops scale on X11) on a 96-DPI screen. The window comes at the size
    the scripted session gives it at 144 DPI, and says that density."""
    reference = os.path.join(folder, "at-144.png")
    subprocess.run([os.path.join(desktop.build_dir(), "fulgrenix-session"), "--camera", "none", "--seconds", "0",
                    "--dpi", "144", "--desktop", folder, "--screenshot", reference],
                   check=True, capture_output=True, timeout=60)
    expected = desktop.png_size(reference)
    check(expected[0] > 436 * 1.4, "the session's window at 144 DPI is %dx%d" % expected)
    for server_dpi, resources in ((144, None), (96, "Xft.dpi:\t144\n")):
        x = desktop.XServer(dpi=server_dpi)
        program = None
        # A bare X server resets, resources and all, when its last client
        # leaves: one stays connected while xrdb sets them.
        keeper = subprocess.Popen(["xprop", "-root", "-spy", "_NET_ACTIVE_WINDOW"], env=x.env(),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(0.5)
            if resources is not None:
                r = subprocess.run(["xrdb", "-merge"], input=resources, env=x.env(), capture_output=True, text=True,
                                   timeout=30)
                check(r.returncode == 0, "xrdb: %s" % r.stderr)
            for name in ("FULGRENIX_DISPLAY", "FULGRENIX_DPI", "FULGRENIX_SHOW", "FULGRENIX_DRIVE_C"):
                os.environ.pop(name, None)
            settings = {"FULGRENIX_AUDIO": "none", "FULGRENIX_CAMERA": "storm:320x240:3",
                        "FULGRENIX_DESKTOP": os.path.join(folder, "Desktop")}
            program = desktop.start_program([os.path.join(desktop.build_dir(), "fulgrenix")], x.env(**settings),
                                            folder)
            window = x.find_window("Fulgrenix", timeout=30)
            check(window is not None, "no window titled Fulgrenix")
            check(window[3:] == expected, "Xvfb -dpi %d, resources %r: the window is %dx%d, not %dx%d" %
                  (server_dpi, resources, window[3], window[4], expected[0], expected[1]))
            x.click(window[1] + 100, window[2] + 100)
            x.key("alt+F4")
            check(program.wait(timeout=15) == 0, "exit status %d" % program.returncode)
            program = None
        finally:
            if program is not None:
                program.kill()
                program.wait()
            keeper.kill()
            keeper.wait()
            x.stop()


if __name__ == "__main__":
    if sys.argv[1:2] == ["dpi"]:
        desktop.main(density)
        sys.exit(0)
    camera = sys.argv[1] if len(sys.argv) > 1 else "storm"
    keep = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--keep-screenshot" else None

    def real_window(folder):
        run(folder, camera, keep)

    desktop.main(real_window)
