#!/usr/bin/env python3
"""The program stays at the user's command while every tick costs more than
the timer's period: a 3840 x 2160 camera at level 0 %, every frame saved,
with two busy processes beside it.

    responsive_test.py window|session

window: the real fulgrenix under Xvfb. After a click on "Stop" at most one
more photo is written and the button reads "Démarrer" again once the tick
that was running has ended; Alt+F4 ends the program the same way.
session: fulgrenix-session on the real clock ends after its seconds.
"""

import contextlib
import ctypes
import os
import subprocess
import sys
import time

import desktop
from desktop import check

# Where things are in the main window's client area.
BUTTON1 = (325, 3, 55, 25)  # "Démarrer" / "Stop"
THUMB_AT_TOP = (340, 144)   # TrackBar1's thumb at 100 %
PICTURE = (160, 120)        # Image1, the live picture

WIDTH, HEIGHT = 3840, 2160

# Generous bounds: they hold on a loaded machine, and the fault they catch
# kept photos coming for tens of seconds.
STOP_WITHIN_S = 10
CLOSE_WITHIN_S = 10


def write_noise_ppm(path, width, height):
    """A still as costly to encode as a camera's picture."""
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(os.urandom(width * height * 3))


@contextlib.contextmanager
def busy_processes(count):
    """Processes that keep a core each busy while the test runs."""
    started = [subprocess.Popen([sys.executable, "-c", "while 1: pass"]) for _ in range(count)]
    try:
        yield
    finally:
        for p in started:
            p.kill()
            p.wait()


class ScreenReader:
    """Reads a few pixels of the X screen at once, fast enough to watch a
    caption change."""

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                    ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                    ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                    ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

    ZPIXMAP = 2

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(self.XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(self.XImage)]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        check(self.display, "cannot open the X display %s" % display)
        self.root = self.x11.XDefaultRootWindow(self.display)

    def grab(self, x, y, width, height):
        """The pixels of a rectangle of the screen, as bytes."""
        image = self.x11.XGetImage(self.display, self.root, x, y, width, height, 0xFFFFFFFF, self.ZPIXMAP)
        check(image, "XGetImage failed")
        try:
            i = image.contents
            row = width * i.bits_per_pixel // 8
            data = ctypes.string_at(i.data, i.bytes_per_line * height)
            return b"".join(data[r * i.bytes_per_line:r * i.bytes_per_line + row] for r in range(height))
        finally:
            self.x11.XDestroyImage(image)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def wait_until(predicate, timeout):
    """The moment (time.monotonic) `predicate` was first seen to hold,
    looking every few milliseconds; None when it did not within `timeout`."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if predicate():
            return time.monotonic()
        time.sleep(0.005)
    return None


class Program:
    """fulgrenix in a real window under an X server of its own, on a 4K
    still camera, with its photos in a desktop of its own."""

    def __init__(self, folder):
        self.x = desktop.XServer()
        self.process = None
        self.screen = None
        home = os.path.join(folder, "Desktop")
        os.makedirs(home)
        self.photo_folder = os.path.join(home, "Fulgrenix")
        still = os.path.join(folder, "still.ppm")
        write_noise_ppm(still, WIDTH, HEIGHT)
        settings = {"FULGRENIX_AUDIO": "none", "FULGRENIX_DESKTOP": home, "FULGRENIX_CAMERA": "still:" + still}
        for name in ("FULGRENIX_DISPLAY", "FULGRENIX_DPI", "FULGRENIX_SHOW", "FULGRENIX_DRIVE_C"):
            os.environ.pop(name, None)
        self.log = open(os.path.join(folder, "fulgrenix.log"), "w")
        self.process = subprocess.Popen([os.path.join(desktop.build_dir(), "fulgrenix")],
                                        env=self.x.env(**settings), stdout=self.log, stderr=self.log)
        window = self.x.find_window("Fulgrenix", timeout=60)
        check(window is not None, "no window titled Fulgrenix")
        _, self.left, self.top, _, _ = window
        self.screen = ScreenReader(self.x.display)

    def at(self, point):
        return self.left + point[0], self.top + point[1]

    def button(self):
        """Button1 as the screen shows it."""
        return self.screen.grab(self.left + BUTTON1[0], self.top + BUTTON1[1], BUTTON1[2], BUTTON1[3])

    def photos(self):
        return len(desktop.photos(self.photo_folder))

    def tick_seconds(self):
        """The median time between the last few photos: one tick, every
        frame being saved."""
        names = desktop.photos(self.photo_folder)
        stamps = sorted(os.stat(os.path.join(self.photo_folder, n)).st_mtime for n in names)[-5:]
        gaps = sorted(b - a for a, b in zip(stamps, stamps[1:]))
        return gaps[len(gaps) // 2] if gaps else None

    def close(self):
        if self.screen is not None:
            self.screen.close()
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()
        self.x.stop()


def start_detecting(program, reads_start, photos):
    """Démarrer clicked; returns once `photos` more photos are written."""
    before = program.photos()
    program.x.click(*program.at((BUTTON1[0] + BUTTON1[2] // 2, BUTTON1[1] + BUTTON1[3] // 2)))
    check(wait_until(lambda: program.photos() >= before + photos, 120) is not None,
          "fewer than %d photos a while after Démarrer" % photos)
    check(program.button() != reads_start, "the button does not read Stop while detecting")


def stop(program, reads_start):
    """Stop clicked while a tick runs: (seconds until the caption reads
    Démarrer, photos written after the click)."""
    program.x.click(*program.at((BUTTON1[0] + BUTTON1[2] // 2, BUTTON1[1] + BUTTON1[3] // 2)))
    clicked = time.monotonic()
    at_click = program.photos()
    shown = wait_until(lambda: program.button() == reads_start, STOP_WITHIN_S)
    check(shown is not None, "the button does not read Démarrer %d s after Stop (%d photos since)" %
          (STOP_WITHIN_S, program.photos() - at_click))
    # Long enough for several ticks, had detection gone on.
    time.sleep(max(1.0, 5 * (program.tick_seconds() or 0.2)))
    return shown - clicked, program.photos() - at_click


def level_to_zero(program):
    # The slider takes the keyboard from a click on its thumb; End is 0 %.
    program.x.click(*program.at(THUMB_AT_TOP))
    program.x.key("End")


def reference_caption(program):
    """Button1 reading "Démarrer", once the window has painted itself."""
    previous = [None]

    def steady():
        now = program.button()
        same, previous[0] = now == previous[0] and len(set(now)) > 4, now
        return same

    check(wait_until(steady, 30) is not None, "the window does not paint its button")
    return program.button()


def window(folder):
    with busy_processes(2):
        program = Program(folder)
        try:
            reads_start = reference_caption(program)
            level_to_zero(program)
            start_detecting(program, reads_start, 4)
            tick = program.tick_seconds()
            check(tick is not None and tick > 0.041, "a tick at 4K took %s s: not longer than the period" % tick)
            shown, more = stop(program, reads_start)
            print("Stop: caption after %.3f s, one tick %.3f s, %d photo(s) after the click" % (shown, tick, more))
            check(more <= 1, "%d photos written after the click on Stop" % more)

            start_detecting(program, reads_start, 2)
            program.x.click(*program.at(PICTURE))  # the keyboard goes to the main window
            program.x.key("alt+F4")
            pressed = time.monotonic()
            at_key = program.photos()
            try:
                code = program.process.wait(timeout=CLOSE_WITHIN_S)
            except subprocess.TimeoutExpired:
                raise desktop.Fail("Alt+F4 did not end the program within %d s (%d photos since)" %
                                   (CLOSE_WITHIN_S, program.photos() - at_key))
            closed = time.monotonic() - pressed
            print("Alt+F4: ended after %.3f s, %d photo(s) after the keys" % (closed, program.photos() - at_key))
            check(code == 0, "exit status %d" % code)
            check(program.photos() - at_key <= 1, "%d photos written after Alt+F4" % (program.photos() - at_key))
        finally:
            program.close()


def session(folder):
    still = os.path.join(folder, "still.ppm")
    write_noise_ppm(still, WIDTH, HEIGHT)
    seconds = 3
    with busy_processes(2):
        started = time.monotonic()
        try:
            result = subprocess.run([os.path.join(desktop.build_dir(), "fulgrenix-session"), "--clock", "real",
                                     "--camera", "still:" + still, "--threshold", "0", "--seconds", str(seconds),
                                     "--desktop", folder],
                                    capture_output=True, text=True, timeout=120)
        except subprocess.TimeoutExpired:
            raise desktop.Fail("a %d s session on the real clock did not end in 120 s" % seconds)
        took = time.monotonic() - started
    check(result.returncode == 0, "exit status %d: %s" % (result.returncode, result.stderr.strip()))
    summary = dict(line.split(":", 1) for line in result.stdout.splitlines()[:5])
    frames, photos = int(summary["frames"]), int(summary["photos"])
    print("session of %d s: ended after %.1f s, %d frames, %d photos" % (seconds, took, frames, photos))
    # Its seconds, the last alert's second, start-up and a few 4K ticks.
    check(took < 60, "the session took %.1f s" % took)
    check(1 <= frames <= seconds * 1000 // 41 + 1, "%d frames in %d s" % (frames, seconds))
    check(photos == frames == len(desktop.photos(os.path.join(folder, "Fulgrenix"))),
          "frames %d, photos %d" % (frames, photos))


if __name__ == "__main__":
    case = sys.argv[1] if len(sys.argv) > 1 else "window"
    desktop.main({"window": window, "session": session}[case])
