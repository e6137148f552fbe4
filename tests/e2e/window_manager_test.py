#!/usr/bin/env python3
"""The real fulgrenix under a real window manager on an X server of its own:
where the manager puts the windows and their frames, which buttons and
actions it offers, how the windows stack and minimise, the minimised start,
the icon and the taskbar text.

    window_manager_test.py openbox|xfwm4 [--keep-screenshot FILE]
"""

import os
import subprocess
import sys
import time

import desktop
from desktop import check

SCREEN = (1024, 768)
ABOUT = (406, 15)   # Button2 in the main window's client area
START = (352, 15)   # Button1
LOWER = (338, 116)  # UpDown1's lower arrow
GAUGE = (396, 160)  # inside Gauge1, black above its text
ICON_SIZES = [16, 24, 32, 48, 64, 72, 96, 128]
MAXIMISE = ("_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN")


def start(x, folder, **settings):
    env = {"FULGRENIX_CAMERA": "storm:320x240:3", "FULGRENIX_AUDIO": "none",
           "FULGRENIX_DESKTOP": settings.pop("desktop", os.path.join(folder, "Desktop"))}
    env.update(settings)
    for name in ("FULGRENIX_DISPLAY", "FULGRENIX_DPI", "FULGRENIX_SHOW", "FULGRENIX_DRIVE_C"):
        os.environ.pop(name, None)
    return desktop.start_program([os.path.join(desktop.build_dir(), "fulgrenix")], x.env(**env), folder)


def window_titled(x, title, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = x.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title).stdout.split()
        if found:
            return int(found[0])
        time.sleep(0.1)
    raise desktop.Fail("no window titled %s" % title)


def centred(x, window, what):
    ox, oy, w, h = x.outer(window)
    check(abs(ox - (SCREEN[0] - w) // 2) <= 1 and abs(oy - (SCREEN[1] - h) // 2) <= 1,
          "%s's outer rectangle %s is not centred" % (what, (ox, oy, w, h)))


def close(x, program, main):
    # The manager sends Alt+F4's close to the active window: the main one,
    # once the manager says so (activation is asked, not ordered).
    def main_active():
        x.run("xdotool", "windowactivate", "--sync", str(main))
        return x.active() == main
    desktop.wait_for(main_active, 10, "the main window to be active")
    x.key("alt+F4")
    try:
        code = program.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise desktop.Fail("Alt+F4 did not close the program (active window %#x, main %#x)" % (x.active(), main))
    check(code == 0, "exit status %d" % code)
    check("X error" not in desktop.output_tail(program.log, 1000), "the program met an X error")


def normal_start(x, folder):
    program = start(x, folder)
    main = window_titled(x, "Fulgrenix")
    desktop.wait_for(lambda: x.frame_extents(main) != (0, 0, 0, 0), 10, "the main window's frame")
    desktop.wait_for(lambda: x.outer(main)[:2] == (0, 0), 5, "the main window at 0,0")
    check(x.frame_extents(main)[2] > 0, "the main window has no title bar")
    actions = x.atoms(main, "_NET_WM_ALLOWED_ACTIONS")
    check("_NET_WM_ACTION_MINIMIZE" in actions and "_NET_WM_ACTION_CLOSE" in actions, "main actions %s" % actions)
    check(not any(a in actions for a in MAXIMISE[:2]), "the main window can be maximised: %s" % actions)
    check(x.prop(main, "_MOTIF_WM_HINTS").split(", ")[:3] == ["0x3", "0x2c", "0x3a"],
          "main window: asked for %s, not move, minimise, close and a title bar with a minimise button"
          % x.prop(main, "_MOTIF_WM_HINTS"))
    # A manager that offers full screen anyway finds the window back at its size.
    x.run("wmctrl", "-i", "-r", hex(main), "-b", "add,fullscreen")
    time.sleep(1)
    desktop.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in x.atoms(main, "_NET_WM_STATE") and
                     x.outer(main)[:2] == (0, 0) and x.outer(main)[2] < SCREEN[0], 10, "the window out of full screen")
    check(x.icon_sizes(main) == ICON_SIZES, "icon sizes %s" % x.icon_sizes(main))
    check(x.prop(main, "_NET_WM_ICON_NAME") == '"fulgrenix par mervanil"',
          "taskbar text %s" % x.prop(main, "_NET_WM_ICON_NAME"))
    left, top = x.outer(main)[0] + x.frame_extents(main)[0], x.outer(main)[1] + x.frame_extents(main)[2]
    if KEEP:
        # The picture for the README: 20 seconds of storm at 55 %, frame and all.
        for _ in range(45):
            x.click(left + LOWER[0], top + LOWER[1])
        x.click(left + START[0], top + START[1])
        time.sleep(20)
        x.click(left + START[0], top + START[1])
        time.sleep(0.5)
        desktop.write_png(KEEP, x.screenshot(folder).crop(*x.outer(main)))

    # The about window: a tool window with a close button only, centred.
    x.click(left + ABOUT[0], top + ABOUT[1])
    about = window_titled(x, "A propos")
    desktop.wait_for(lambda: x.frame_extents(about) != (0, 0, 0, 0), 10, "the about window's frame")
    centred(x, about, "the about window")
    actions = x.atoms(about, "_NET_WM_ALLOWED_ACTIONS")
    check("_NET_WM_ACTION_CLOSE" in actions, "about actions %s" % actions)
    check(not any(a in actions for a in MAXIMISE[:2] + ("_NET_WM_ACTION_RESIZE",)), "the about window offers %s" % actions)
    check(x.prop(about, "_MOTIF_WM_HINTS").split(", ")[:3] == ["0x3", "0x24", "0x1a"],
          "about window: asked for %s, not move, close and a title bar with no buttons but close"
          % x.prop(about, "_MOTIF_WM_HINTS"))
    check("_NET_WM_WINDOW_TYPE_UTILITY" in x.atoms(about, "_NET_WM_WINDOW_TYPE"), "the about window is no tool window")
    check("_NET_WM_STATE_SKIP_TASKBAR" in x.atoms(about, "_NET_WM_STATE"), "the about window is on the taskbar")
    check(x.icon_sizes(about) == ICON_SIZES, "about window: icon sizes %s" % x.icon_sizes(about))
    shot = x.screenshot(folder)
    desktop.write_png(os.path.join(folder, "with-about.png"), shot)

    # A click on the main window brings it in front of the about window.
    desktop.wait_for(lambda: x.stacking().index(about) > x.stacking().index(main), 5, "the about window on top")
    x.click(left + 160, top + 120)
    desktop.wait_for(lambda: x.stacking().index(main) > x.stacking().index(about), 5,
                     "the main window in front after a click")

    # Minimising the main window minimises the program; restoring brings both back.
    x.xdotool("windowminimize", main)
    desktop.wait_for(lambda: not x.mapped(main) and not x.mapped(about), 10, "the program to minimise")
    x.run("wmctrl", "-i", "-a", hex(main))
    desktop.wait_for(lambda: x.mapped(main) and x.mapped(about), 10, "the program to come back")

    # The about window minimised on its own comes back with "À propos".
    x.xdotool("windowminimize", about)
    time.sleep(1)
    x.click(left + ABOUT[0], top + ABOUT[1])
    desktop.wait_for(lambda: x.mapped(about) and x.stacking().index(about) > x.stacking().index(main), 10,
                     "\u00c0 propos to bring the about window back in front")
    # OK, the about window's default button, sends it away.
    x.run("xdotool", "windowactivate", "--sync", str(about))
    x.key("Return")
    desktop.wait_for(lambda: not x.mapped(about), 10, "OK to close the about window")
    # Shown again, it is still no taskbar entry: managers drop the state of
    # a withdrawn window.
    x.click(left + ABOUT[0], top + ABOUT[1])
    desktop.wait_for(lambda: x.mapped(about), 10, "the about window's second showing")
    desktop.wait_for(lambda: "_NET_WM_STATE_SKIP_TASKBAR" in x.atoms(about, "_NET_WM_STATE"), 5,
                     "the about window's second showing off the taskbar (state %s)" % x.atoms(about, "_NET_WM_STATE"))
    check(about not in taskbar(x), "the about window's second showing is on the taskbar")
    x.run("xdotool", "windowactivate", "--sync", str(about))
    x.key("Return")
    desktop.wait_for(lambda: not x.mapped(about), 10, "OK to close the about window again")
    close(x, program, main)


def taskbar(x):
    """The managed windows a taskbar lists."""
    listed = []
    for w in x.stacking():
        states = x.atoms(w, "_NET_WM_STATE")
        if "_NET_WM_STATE_SKIP_TASKBAR" not in states and x.mapped(w):
            listed.append(w)
    return listed


def error_box(x, folder):
    # A photo folder that is a file: every photo fails, and says so.
    blocked = os.path.join(folder, "Blocked")
    os.makedirs(blocked, exist_ok=True)
    with open(os.path.join(blocked, "Fulgrenix"), "w") as f:
        f.write("x")
    program = start(x, folder, desktop=blocked, FULGRENIX_CAMERA="still:" + write_bright(folder))
    main = window_titled(x, "Fulgrenix")
    desktop.wait_for(lambda: x.frame_extents(main) != (0, 0, 0, 0), 10, "the main window's frame")
    left, top = x.frame_extents(main)[0], x.frame_extents(main)[2]
    x.click(left + START[0], top + START[1])
    box = window_titled(x, "fulgrenix par mervanil")
    desktop.wait_for(lambda: x.frame_extents(box) != (0, 0, 0, 0), 10, "the error box's frame")
    centred(x, box, "the error box")
    # A message box as a desktop knows one: a dialog, modal, over its owner.
    check(x.atoms(box, "_NET_WM_WINDOW_TYPE")[:1] == ["_NET_WM_WINDOW_TYPE_DIALOG"],
          "the error box's type is %s" % x.atoms(box, "_NET_WM_WINDOW_TYPE"))
    check("_NET_WM_STATE_MODAL" in x.atoms(box, "_NET_WM_STATE"), "the error box is not modal: %s" %
          x.atoms(box, "_NET_WM_STATE"))
    owner = x.prop(box, "WM_TRANSIENT_FOR")
    check(owner is not None and int(owner.split("#")[-1].strip(), 16) == main,
          "the error box is kept over %s, not the main window %#x" % (owner, main))
    x.run("xdotool", "windowactivate", "--sync", str(box))
    x.key("Return")
    desktop.wait_for(lambda: not x.mapped(box), 10, "the error box to go")
    x.click(left + START[0], top + START[1])  # Stop
    close(x, program, main)


def write_bright(folder):
    path = os.path.join(folder, "bright.ppm")
    desktop.write_ppm(path, 320, 240, (255, 255, 255))
    return path


def minimized_start(x, folder):
    program = start(x, folder, FULGRENIX_SHOW="minimized")
    main = x.client_titled("Fulgrenix")
    desktop.wait_for(lambda: "Iconic" in (x.prop(main, "WM_STATE") or ""), 10, "an iconic start")
    time.sleep(0.5)
    check(not x.mapped(main), "the minimised start shows the window")
    check(x.active() != main, "the minimised start is activated")
    check(x.icon_sizes(main) == ICON_SIZES, "minimised start: icon sizes %s" % x.icon_sizes(main))
    x.run("wmctrl", "-i", "-a", hex(main))
    desktop.wait_for(lambda: x.mapped(main), 10, "the restored window")
    desktop.wait_for(lambda: x.outer(main)[:2] == (0, 0), 5, "the restored window at 0,0")
    close(x, program, main)


def maximized_start(x, folder):
    """Started maximised: the manager's maximised state, the frame over its
    work area, and the window's picture filling the larger client area."""
    program = start(x, folder, FULGRENIX_SHOW="maximized")
    main = window_titled(x, "Fulgrenix")
    states = ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")
    desktop.wait_for(lambda: all(s in x.atoms(main, "_NET_WM_STATE") for s in states), 10, "a maximised start")
    # kwin 5.27 sets no _NET_WORKAREA: with no panel, the whole screen.
    workarea = x.run("xprop", "-root", "_NET_WORKAREA").stdout.partition("=")[2]
    area = [int(v) for v in workarea.split(",")[:4]] if workarea.strip() else [0, 0, SCREEN[0], SCREEN[1]]
    desktop.wait_for(lambda: list(x.outer(main)) == area, 10, "the frame over the work area %s" % area)
    time.sleep(1)
    check(all(s in x.atoms(main, "_NET_WM_STATE") for s in states), "the maximised state was left")
    left, right, top, bottom = x.frame_extents(main)
    width, height = area[2] - left - right, area[3] - top - bottom
    check(width > 436 and height > 262, "client area %dx%d" % (width, height))
    # The form's face fills what lies beyond the components, up to the
    # client area's far corner; the live picture stays at its place.
    face = (0xD4, 0xD0, 0xC8)  # the button face colour
    def far_corner_drawn():
        shot = x.screenshot(folder).crop(area[0] + left, area[1] + top, width, height)
        return shot.pixel(width - 2, height - 2) == face and shot.pixel(width // 2, height - 2) == face
    desktop.wait_for(far_corner_drawn, 10, "the far corner in the form's face")
    shot = x.screenshot(folder).crop(area[0] + left, area[1] + top, width, height)
    desktop.write_png(os.path.join(folder, "maximized.png"), shot)
    check(shot.pixel(GAUGE[0], GAUGE[1]) == (0, 0, 0), "the gauge is not drawn at its place")
    close(x, program, main)


def x_server_lost(folder):
    """The X server ends under the running program: it ends too, with the
    display's own exit status and a line of its own."""
    x = desktop.XServer(*SCREEN)
    program = None
    try:
        program = start(x, folder)
        window_titled(x, "Fulgrenix")
        x.process.kill()
        x.process.wait()
        try:
            code = program.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise desktop.Fail("the program still runs after its X server ended")
        said = desktop.output_tail(program.log, 50)
        check(code == 3, "exit status %d after the X server ended" % code)
        check("the display went away" in said and "XIO" not in said, "said %r" % said)
        program = None
    finally:
        if program is not None:
            program.kill()
            program.wait()
        x.stop()


def server_reset(folder):
    """A bare X server resets when its last client leaves: a short-lived
    client leaving just as the program connects must not make it fail."""
    for round_ in range(6):
        x = desktop.XServer(*SCREEN)
        program = None
        try:
            other = subprocess.Popen(["xprop", "-root", "-len", "1", "_NET_SUPPORTED"], env=x.env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            program = start(x, folder)
            other.wait(timeout=30)
            window_titled(x, "Fulgrenix", timeout=30)
            check(program.poll() is None, "round %d: the program ended (%s)" % (round_, program.returncode))
            said = desktop.output_tail(program.log, 50)
            check("XDG_RUNTIME_DIR" not in said, "round %d: a library's line reached the terminal: %r" % (round_, said))
            program.terminate()
            program.wait(timeout=15)
            program = None
        finally:
            if program is not None:
                program.kill()
                program.wait()
            x.stop()


def run(folder, manager, parts):
    for part in parts:
        x = desktop.XServer(*SCREEN)
        try:
            x.start_manager(manager)
            part(x, folder)
        finally:
            x.stop()


KEEP = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--keep-screenshot" else None

if __name__ == "__main__":
    manager = sys.argv[1] if len(sys.argv) > 1 else "openbox"
    parts = [normal_start, error_box, minimized_start, maximized_start]
    if manager == "x_server_lost":
        def x_server(folder):
            x_server_lost(folder)
            server_reset(folder)
        desktop.main(x_server)
        sys.exit(0)

    def window_manager(folder):
        run(folder, manager, parts)

    desktop.main(window_manager)
