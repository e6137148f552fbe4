"""What the end-to-end tests share: a private X server, the real pointer and
keyboard through xdotool, screenshots through the X server's own xwd, and
small readers for the files the program and the tools write."""

import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import wave
import zlib


class Fail(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Fail(message)


# ---- Pictures

class Picture:
    """Rows of (r, g, b) tuples."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        return self.rows[y][x]

    def crop(self, x, y, width, height):
        return Picture(width, height, [row[x:x + width] for row in self.rows[y:y + height]])


def read_xwd(path):
    """A ZPixmap xwd file of 24 or 32 bits per pixel, as xwd -root writes it."""
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, depth, width, height, _xoffset, byte_order, _unit, _bit_order, _pad,
     bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_per_rgb, _entries,
     ncolors) = fields[:20]
    check(version == 7 and pixmap_format == 2, "not a ZPixmap xwd file: %s" % path)
    check(bits_per_pixel in (24, 32), "xwd pixels of %d bits" % bits_per_pixel)
    offset = header_size + 12 * ncolors
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        top = mask >> shift
        return ((value & mask) >> shift) * 255 // top

    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        row = []
        for x in range(width):
            v = int.from_bytes(line[x * step:(x + 1) * step], order)
            row.append((channel(v, red_mask), channel(v, green_mask), channel(v, blue_mask)))
        rows.append(row)
    return Picture(width, height, rows)


def write_png(path, picture):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in picture.rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def read_png(path):
    """An 8-bit RGB or RGBA PNG file without interlacing, as the programs write them."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file: %s" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    check(depth == 8 and colour in (2, 6) and interlace == 0, "PNG kind not read here: %s" % path)
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        previous = line
    return Picture(width, height, rows)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", "not a PNG file: %s" % path)
    return struct.unpack(">II", head[16:24])


def write_ppm(path, width, height, colour):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(bytes(colour) * (width * height))


# ---- Sound

def tone_runs(path):
    """The stretches of sound in a 16-bit mono WAV file: (start s, length s,
    frequency Hz by zero crossings)."""
    with wave.open(path, "rb") as w:
        check(w.getsampwidth() == 2 and w.getnchannels() == 1, "not 16-bit mono: %s" % path)
        rate = w.getframerate()
        samples = struct.unpack("<%dh" % w.getnframes(), w.readframes(w.getnframes()))
    runs, start, quiet = [], None, 0
    for i, s in enumerate(samples + (0,) * 100):
        if abs(s) > 1000:
            if start is None:
                start = i
            quiet = 0
        elif start is not None:
            quiet += 1
            if quiet > 50:  # a few periods of 550 Hz without sound: the tone ended
                end = i - quiet
                part = samples[start:end]
                crossings = sum(1 for a, b in zip(part, part[1:]) if a < 0 <= b)
                length = (end - start) / rate
                runs.append((start / rate, length, crossings / length if length else 0))
                start = None
    return runs


# ---- Photos

def photos(folder):
    if not os.path.isdir(folder):
        return []
    return sorted(n for n in os.listdir(folder) if len(n) == 13 and n.endswith(".jpeg") and n[:8].isdigit())


def is_jpeg(path):
    with open(path, "rb") as f:
        data = f.read()
    return data[:3] == b"\xff\xd8\xff" and data[-2:] == b"\xff\xd9"


# ---- The X server and the person at it

class XServer:
    """Xvfb on a free display number, stopped when the test ends."""

    def __init__(self, width=1024, height=768, dpi=96):
        check(shutil.which("Xvfb") is not None, "Xvfb is not installed")
        read_end, write_end = os.pipe()
        # -displayfd: the server picks a free number and says it once it is ready.
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height), "-dpi", str(dpi),
             "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as r:
            while not number.endswith(b"\n"):
                c = r.read(1)
                if not c:
                    break
                number += c
        check(number.strip().isdigit(), "Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.manager = None
        self.manager_home = None

    def env(self, **settings):
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(settings)
        return env

    def run(self, *args, **kwargs):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True, timeout=30, **kwargs)

    def xdotool(self, *args):
        result = self.run("xdotool", *[str(a) for a in args])
        check(result.returncode == 0, "xdotool %s: %s" % (" ".join(map(str, args)), result.stderr.strip()))
        return result.stdout.strip()

    def click(self, x, y):
        # No --sync: it waits for a move forever when the pointer is already there.
        self.xdotool("mousemove", x, y, "click", 1)

    def drag(self, x, y, to_x, to_y, steps=11):
        self.xdotool("mousemove", x, y, "mousedown", 1)
        for i in range(1, steps + 1):
            self.xdotool("mousemove", x + (to_x - x) * i // steps, y + (to_y - y) * i // steps)
        self.xdotool("mouseup", 1)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def find_window(self, title, timeout=10):
        """The visible window with exactly this title: (id, x, y, width, height)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % title).stdout.split()
            if found:
                geometry = self.run("xdotool", "getwindowgeometry", "--shell", found[0]).stdout
                values = dict(line.split("=", 1) for line in geometry.split())
                return (found[0], int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))
            time.sleep(0.1)
        return None

    def screenshot(self, folder):
        path = os.path.join(folder, "root.xwd")
        with open(path, "wb") as f:
            result = subprocess.run(["xwd", "-root", "-silent"], env=self.env(), stdout=f, timeout=30)
        check(result.returncode == 0, "xwd failed")
        return read_xwd(path)

    # ---- A real window manager on this server, and what it says of windows

    # xfwm4 and kwin read their settings over a D-Bus session bus of their own.
    MANAGERS = {"openbox": ["openbox"], "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=off"],
                "fluxbox": ["fluxbox", "-no-slit", "-no-toolbar"],
                "kwin_x11": ["dbus-run-session", "--", "kwin_x11", "--replace"]}

    def start_manager(self, name):
        """Runs the window manager `name` and waits until it manages the screen."""
        check(shutil.which(name) is not None, "%s is not installed" % name)
        log = open(os.path.join(tempfile.gettempdir(), "fulgrenix-%s-%d.log" % (name, os.getpid())), "ab")
        managing = lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout
        # The managers write their settings in a home of their own, never
        # the user's; kwin draws with no GPU and keeps the compositor off.
        if self.manager_home is None:
            self.manager_home = tempfile.mkdtemp(prefix="fulgrenix-%s-home-" % name)
        env = self.env(HOME=self.manager_home, XDG_CONFIG_HOME=os.path.join(self.manager_home, ".config"),
                       KWIN_COMPOSE="N", QT_QPA_PLATFORM="xcb", KDE_FULL_SESSION="")
        # On a loaded machine a manager (xfwm4 with its own bus) now and
        # then never comes up: it is given a second start, never a third.
        for attempt in (1, 2):
            self.manager = subprocess.Popen(self.MANAGERS[name], env=env, stdout=log, stderr=log,
                                            start_new_session=True)
            try:
                wait_for(managing, 30, name + " to manage the screen")
                self.wait_until_managed()
                return
            except Fail:
                self.stop_manager()
                if attempt == 2:
                    raise

    def wait_until_managed(self):
        """Some managers say they run before they take the windows that
        appear (fluxbox, openbox under load): a window mapped in between is
        taken as already shown, whatever state it asked for. A window of
        the test's own shows when the manager takes new ones."""
        probe = subprocess.Popen(["xmessage", "-title", "fulgrenix-probe", "-timeout", "60", "probe"], env=self.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            self.client_titled("fulgrenix-probe", timeout=30)
        finally:
            probe.kill()
            probe.wait()
        wait_for(lambda: all(self.prop(int(w, 16), "WM_NAME") != '"fulgrenix-probe"' for w in
                             self.run("xprop", "-root", "_NET_CLIENT_LIST").stdout.partition("#")[2].split(",")
                             if w.strip()), 10, "the probe window to go")

    def prop(self, window, name):
        """The value of a property as xprop prints it after '=' or ':'; None when unset."""
        out = self.run("xprop", "-id", str(window), name).stdout
        if "not found" in out or "no such atom" in out or not out.strip():
            return None
        head, _, value = out.partition("=") if "=" in out.split("\n")[0] else out.partition(":")
        return value.strip()

    def atoms(self, window, name):
        value = self.prop(window, name)
        return [] if value is None else [a.strip() for a in value.split(",")]

    def icon_sizes(self, window):
        import re
        out = self.run("xprop", "-id", str(window), "_NET_WM_ICON").stdout
        return sorted({int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out) if w == h})

    def frame_extents(self, window):
        value = self.prop(window, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in value.split(",")) if value else (0, 0, 0, 0)

    def outer(self, window):
        """The outer rectangle (x, y, width, height) of a managed window, frame included."""
        info = self.run("xwininfo", "-id", str(window)).stdout
        values = {}
        for line in info.split("\n"):
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        left, right, top, bottom = self.frame_extents(window)
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        return (x - left, y - top, int(values["Width"]) + left + right, int(values["Height"]) + top + bottom)

    def mapped(self, window):
        return "IsViewable" in self.run("xwininfo", "-id", str(window)).stdout

    def client_titled(self, title, timeout=30):
        """The managed window with this title, shown or not."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            value = self.run("xprop", "-root", "_NET_CLIENT_LIST").stdout.partition("#")[2]
            for w in value.split(","):
                w = w.strip()
                if w and self.prop(int(w, 16), "WM_NAME") == '"%s"' % title:
                    return int(w, 16)
            time.sleep(0.1)
        raise Fail("no managed window titled %s" % title)

    def top_level(self, window):
        """The child of the root window that holds `window`: the manager's frame."""
        import re
        while True:
            out = self.run("xwininfo", "-children", "-id", str(window)).stdout
            root = re.search(r"Root window id: (0x[0-9a-f]+)", out)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", out)
            if root is None or parent is None or parent.group(1) == root.group(1):
                return window
            window = int(parent.group(1), 16)

    def stacking(self):
        """The managed windows, bottom first, as the X server stacks their
        frames (some managers, fluxbox, leave _NET_CLIENT_LIST_STACKING in
        the order the windows came)."""
        import re
        value = self.run("xprop", "-root", "_NET_CLIENT_LIST").stdout.partition("#")[2]
        clients = [int(w.strip(), 16) for w in value.split(",") if w.strip()]
        # xwininfo lists the root's children top first.
        out = self.run("xwininfo", "-root", "-children").stdout
        order = [int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)][::-1]
        place = {w: i for i, w in enumerate(order)}
        frames = {c: self.top_level(c) for c in clients}
        return sorted((c for c in clients if frames[c] in place), key=lambda c: place[frames[c]])

    def active(self):
        value = self.run("xprop", "-root", "_NET_ACTIVE_WINDOW").stdout.partition("#")[2].strip()
        return int(value.split(",")[0], 16) if value else 0

    def stop_manager(self):
        if self.manager is not None:
            # The manager with its helpers (a bus, a settings daemon).
            try:
                os.killpg(self.manager.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.manager.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.manager.pid, signal.SIGKILL)
            self.manager = None

    def stop(self):
        self.stop_manager()
        if self.manager_home is not None:
            shutil.rmtree(self.manager_home, ignore_errors=True)
            self.manager_home = None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()


class Weston:
    """A Wayland compositor (weston) with its one output in a window of an X
    server, which brings it the pointer and keyboard and takes its
    screenshots. Programs started with `env` see only the compositor."""

    def __init__(self, x, width, height, backend="x11"):
        check(shutil.which("weston") is not None, "weston is not installed")
        self.x = x
        self.runtime = tempfile.mkdtemp(prefix="fulgrenix-wayland-")
        os.chmod(self.runtime, 0o700)
        self.socket = "wayland-fulgrenix"
        # No panel: nothing of the compositor's own lies where a click for
        # the program could land before the pointer is known to be there.
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as f:
            f.write("[core]\nidle-time=0\n[shell]\npanel-position=none\n")
        self.process = subprocess.Popen(
            ["weston", "--backend=%s-backend.so" % backend, "--use-pixman", "--socket=" + self.socket,
             "--idle-time=0", "--config=" + config, "--width=%d" % width, "--height=%d" % height],
            env=dict(x.env() if x is not None else os.environ, XDG_RUNTIME_DIR=self.runtime),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        wait_for(lambda: os.path.exists(os.path.join(self.runtime, self.socket)), 30, "weston to start")
        # The desktop shell paints its background once it is up.
        time.sleep(2)
        if x is not None:
            # The compositor learns where the pointer is only from a motion
            # over its window: it is told before any click.
            x.xdotool("mousemove", width // 2, height // 2)
            time.sleep(0.2)
            x.xdotool("mousemove", width // 2 + 1, height // 2 + 1)

    def env(self, **settings):
        env = dict(os.environ, WAYLAND_DISPLAY=self.socket, XDG_RUNTIME_DIR=self.runtime)
        env.pop("DISPLAY", None)
        env.update(settings)
        return env

    def stop(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=10)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=10)
        shutil.rmtree(self.runtime, ignore_errors=True)


def wait_for(predicate, timeout, what):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.1)
    raise Fail("timed out waiting for " + what)


def build_dir():
    """The build folder the test runs from (ctest passes it)."""
    return os.environ.get("FULGRENIX_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))


def source_dir():
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def temp_folder(name):
    return tempfile.mkdtemp(prefix="fulgrenix-%s-" % name)


# ---- The program's own output

_program_logs = []
_programs = []


def start_program(args, env, folder, name="fulgrenix"):
    """Starts a built program with its standard output and error in a log
    file of the test folder, whose tail a failing test shows."""
    path = os.path.join(folder, "%s-%d.log" % (name, len(_program_logs) + 1))
    _program_logs.append(path)
    with open(path, "w") as log:
        process = subprocess.Popen(args, env=env, stdout=log, stderr=log)
    process.log = path
    _programs.append(process)
    return process


def end_programs():
    """Ends every program a test started that still runs, whatever the test
    did with it: a failing check must not leave one behind."""
    for process in _programs:
        if process.poll() is None:
            process.kill()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass


def output_tail(path, lines=15):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return ""


def main(test):
    """Runs `test(folder)` in a fresh folder: exit 0 on success, 1 with the
    reason and the tail of each program's output on failure."""
    import sys
    import traceback
    folder = temp_folder(test.__name__)

    # A test stopped from outside (ctest's timeout, Ctrl-C) still ends
    # what it started, in its `finally` blocks.
    def stopped(number, _frame):
        raise Fail("stopped by signal %d" % number)
    signal.signal(signal.SIGTERM, stopped)
    signal.signal(signal.SIGHUP, stopped)
    try:
        try:
            test(folder)
        finally:
            end_programs()
    except Exception as e:
        reason = str(e) if isinstance(e, Fail) else traceback.format_exc()
        print("FAILED: %s (files kept in %s)" % (reason, folder))
        for path in _program_logs:
            tail = output_tail(path)
            print("--- the end of %s:\n%s" % (path, tail if tail else "(nothing written)\n"), end="")
        sys.exit(1)
    shutil.rmtree(folder, ignore_errors=True)
    print("passed")
