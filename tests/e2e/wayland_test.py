#!/usr/bin/env python3
"""The real fulgrenix on a Wayland compositor with no X display of its own:
weston nested in an X server, whose pointer and keyboard reach the program
through the compositor and whose screenshots show what the compositor shows.
The window gets its picture and its input, and the about window and the
error box come and go."""

import os
import subprocess
import time

import desktop
from desktop import check

BTNFACE = (212, 208, 200)
STOP_RED = (255, 0, 0)
ABOUT = (406, 15)   # Button2 in the main window's client area
START = (352, 15)   # Button1


def face_box(picture):
    """The smallest rectangle holding every pixel of the window face colour,
    and how many there are: (x, y, right, bottom, count)."""
    xs, ys, count = [], [], 0
    for y in range(0, picture.height):
        row = picture.rows[y]
        for x in range(0, picture.width):
            if row[x] == BTNFACE:
                xs.append(x)
                ys.append(y)
                count += 1
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1, count) if xs else None


def main_window(x, folder):
    """The main window's client origin, once its picture shows."""
    found = []

    def shows():
        box = face_box(x.screenshot(folder))
        if box and box[2] - box[0] >= 430 and box[3] - box[1] >= 250:
            found.append(box)
            return True
        return False

    desktop.wait_for(shows, 30, "the main window's picture")
    return found[-1]


def faces_beside(x, folder, main):
    """How many pixels of the window face colour lie outside the main window."""
    left, top, right, bottom = main[:4]
    picture = x.screenshot(folder)
    return sum(1 for y, row in enumerate(picture.rows) for i, px in enumerate(row)
               if px == BTNFACE and not (left <= i < right and top <= y < bottom))


def stop_sign(x, folder):
    """How many pixels of the error box's stop sign red the screen shows."""
    return sum(row.count(STOP_RED) for row in x.screenshot(folder).rows)


def run(folder, part):
    x = desktop.XServer(1024, 768)
    compositor = None
    try:
        compositor = desktop.Weston(x, 1024, 768)
        part(x, compositor, folder)
    finally:
        # The program too, when a check failed before it was closed.
        desktop.end_programs()
        if compositor is not None:
            compositor.stop()
        x.stop()


def start(compositor, folder, **settings):
    env = {"FULGRENIX_CAMERA": "storm:320x240:3", "FULGRENIX_AUDIO": "none",
           "FULGRENIX_DESKTOP": os.path.join(folder, "Desktop")}
    env.update(settings)
    env = compositor.env(**env)
    for name in ("FULGRENIX_DISPLAY", "FULGRENIX_DPI", "FULGRENIX_SHOW", "FULGRENIX_DRIVE_C"):
        if name not in settings:
            env.pop(name, None)
    return desktop.start_program([os.path.join(desktop.build_dir(), "fulgrenix")], env, folder)


def closes(x, program):
    x.key("alt+F4")
    try:
        code = program.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise desktop.Fail("Alt+F4 did not close the program")
    check(code == 0, "exit status %d" % code)


def window_and_about(x, compositor, folder):
    program = start(compositor, folder)
    main = main_window(x, folder)
    left, top = main[:2]
    desktop.write_png(os.path.join(folder, "wayland.png"), x.screenshot(folder))
    x.click(left + ABOUT[0], top + ABOUT[1])
    desktop.wait_for(lambda: faces_beside(x, folder, main) > 20000, 15, "the about window's picture")
    desktop.write_png(os.path.join(folder, "wayland-about.png"), x.screenshot(folder))
    x.key("Return")  # OK, the default button
    desktop.wait_for(lambda: faces_beside(x, folder, main) < 1000, 15, "the about window to go")
    x.click(left + 160, top + 120)
    closes(x, program)
    return program


def error_box(x, compositor, folder):
    # A photo folder that is a file: every photo fails, and says so.
    blocker = os.path.join(folder, "Blocked")
    os.makedirs(blocker, exist_ok=True)
    with open(os.path.join(blocker, "Fulgrenix"), "w") as f:
        f.write("x")
    bright = os.path.join(folder, "bright.ppm")
    desktop.write_ppm(bright, 320, 240, (255, 255, 255))
    program = start(compositor, folder, FULGRENIX_DESKTOP=blocker, FULGRENIX_CAMERA="still:" + bright)
    main = main_window(x, folder)
    left, top = main[:2]
    x.click(left + START[0], top + START[1])
    # The box's stop sign: its red is nowhere else on the screen. Where the
    # compositor puts the box, over the main window or beside it, is its own
    # choice.
    desktop.wait_for(lambda: stop_sign(x, folder) > 300, 15, "the error box's picture")
    desktop.write_png(os.path.join(folder, "wayland-error.png"), x.screenshot(folder))
    x.key("Return")
    desktop.wait_for(lambda: stop_sign(x, folder) < 50, 15, "the error box to go")
    x.click(left + START[0], top + START[1])  # Stop
    closes(x, program)
    return program


def title_bar(x, compositor, folder):
    """The main window has its title bar from the start, before any other
    window was shown: rows above its client area unlike the background."""
    before = x.screenshot(folder)
    program = start(compositor, folder)
    main = main_window(x, folder)
    left, top, right = main[0], main[1], main[2]
    check(top >= 12, "the main window's client area is at the screen's top (%d): no room for a title bar" % top)

    def drawn():
        shot = x.screenshot(folder)
        row = top - 6
        changed = sum(1 for i in range(left, right) if shot.pixel(i, row) != before.pixel(i, row))
        return changed >= (right - left) * 9 // 10
    try:
        desktop.wait_for(drawn, 10, "a title bar above the main window")
    except desktop.Fail:
        desktop.write_png(os.path.join(folder, "no-title-bar.png"), x.screenshot(folder))
        raise
    x.click(left + 160, top + 120)
    closes(x, program)
    return program


def compositor_lost(x, compositor, folder):
    """The compositor ends under the running program: it ends too, with the
    display's own exit status, and does not go on unseen."""
    program = start(compositor, folder)
    main_window(x, folder)
    compositor.stop()
    try:
        code = program.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise desktop.Fail("the program still runs after the compositor ended")
    check(code == 3, "exit status %d after the compositor ended" % code)
    check("the display went away" in desktop.output_tail(program.log, 50), "no line says why")
    return program


def no_input(folder):
    """A compositor with no keyboard or pointer (weston's headless back
    end): the program ends with a message, not a crash."""
    compositor = desktop.Weston(None, 1024, 768, backend="headless")
    program = None
    try:
        program = start(compositor, folder)
        try:
            code = program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise desktop.Fail("the program still runs on a compositor without input")
        said = desktop.output_tail(program.log, 50)
        check(code == 2, "exit status %d on a compositor without input: %r" % (code, said))
        check("no keyboard or pointer" in said and "Démarrer" in said, "said %r" % said)
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        compositor.stop()


if __name__ == "__main__":
    import sys
    which = sys.argv[1] if len(sys.argv) > 1 else "windows"

    def wayland(folder):
        if which == "no_input":
            no_input(folder)
            return
        parts = {"windows": (title_bar, window_and_about, error_box), "compositor_lost": (compositor_lost,)}[which]
        for part in parts:
            run(folder, part)

    desktop.main(wayland)
