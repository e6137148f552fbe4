"""A real sound server for the end-to-end tests: a private PulseAudio daemon
with a null sink whose monitor is recorded, placed on the wall clock, and a
sound server that accepts connections and never answers."""

import os
import shutil
import socket
import struct
import subprocess
import threading
import time

from desktop import Fail, check

RATE = 48000
SINK = "fulgrenix_test"


class PulseServer:
    """pulseaudio on a socket of its own, with one null sink as its default
    device; stopped with stop()."""

    def __init__(self, folder):
        check(shutil.which("pulseaudio") is not None, "pulseaudio is not installed")
        self.folder = os.path.join(folder, "pulse")
        os.makedirs(self.folder)
        # The server keeps its own folder to itself; its socket lies where
        # another account's client may reach it too.
        sockets = os.path.join(folder, "pulse-socket")
        os.makedirs(sockets)
        os.chmod(sockets, 0o755)
        self.socket = os.path.join(sockets, "native")
        script = os.path.join(self.folder, "default.pa")
        with open(script, "w") as f:
            f.write("load-module module-null-sink sink_name=%s rate=%d channels=1\n" % (SINK, RATE))
            f.write("set-default-sink %s\n" % SINK)
            f.write("load-module module-native-protocol-unix socket=%s auth-anonymous=1\n" % self.socket)
        env = dict(os.environ, HOME=self.folder, XDG_RUNTIME_DIR=self.folder, XDG_CONFIG_HOME=self.folder,
                   PULSE_RUNTIME_PATH=self.folder, PULSE_STATE_PATH=self.folder)
        env.pop("PULSE_SERVER", None)
        self.log = open(os.path.join(self.folder, "pulseaudio.log"), "w")
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "--log-target=stderr"],
            env=env, stdout=self.log, stderr=self.log)
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise Fail("pulseaudio ended at start (see %s)" % self.log.name)
            answer = subprocess.run(["pactl", "info"], env=self.env(), capture_output=True, text=True, timeout=10)
            if answer.returncode == 0 and ("Default Sink: " + SINK) in answer.stdout:
                self._ahead_of_ordinary_work()
                return
            time.sleep(0.1)
        self.stop()
        raise Fail("pulseaudio did not answer")

    def _ahead_of_ordinary_work(self):
        """A desktop's sound server is scheduled ahead of ordinary work. Left
        behind it on a loaded test machine, its protocol thread takes a tone
        in 15 to 30 ms late, after the sink has played past the tone's start:
        the server's lateness, not the program's. Where the system allows it,
        that thread runs at the priority the server gives its sink's thread
        (it sets itself back to an ordinary one as it starts, so only now)."""
        chrt = shutil.which("chrt")
        if chrt:
            subprocess.run([chrt, "-r", "-p", "5", str(self.process.pid)], capture_output=True)

    def env(self):
        """What a client of this server needs."""
        return {"PULSE_SERVER": "unix:" + self.socket, "PULSE_COOKIE": os.path.join(self.folder, "cookie")}

    def record(self):
        return Recording(self)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


class Recording:
    """The sink's monitor, recorded by parec from now until stop(). Each
    piece is stamped with the wall-clock time it arrived; a piece can come
    late but never early, so the earliest (arrival - samples so far) over
    the run places sample 0 on the wall clock, to within the recorder's own
    small latency."""

    def __init__(self, server):
        env = dict(os.environ, **server.env())
        self.process = subprocess.Popen(
            ["parec", "--device=%s.monitor" % SINK, "--rate=%d" % RATE, "--channels=1", "--format=s16le",
             "--latency-msec=5", "--raw"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
        self.data = bytearray()
        self.origin = None
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        deadline = time.time() + 10
        while self.origin is None and time.time() < deadline:
            time.sleep(0.05)
        check(self.origin is not None, "the monitor of the null sink records nothing")

    def _read(self):
        while True:
            piece = self.process.stdout.read(4096)
            arrived = time.time()
            if not piece:
                return
            self.data += piece
            at = arrived - (len(self.data) // 2) / RATE
            if self.origin is None or at < self.origin:
                self.origin = at

    def stop(self):
        """The samples recorded."""
        self.process.terminate()
        self.process.wait(timeout=10)
        self.reader.join(timeout=10)
        count = len(self.data) // 2
        return struct.unpack("<%dh" % count, bytes(self.data[:count * 2]))

    def wall_time(self, sample):
        return self.origin + sample / RATE


def tones(samples, level=1000):
    """The stretches of sound: (first sample, sample count, frequency Hz from
    the rising zero crossings)."""
    found, start, last_loud = [], None, None
    quiet_end = 3 * RATE // 550  # three periods of the tone without sound
    for i, s in enumerate(samples):
        if abs(s) > level:
            if start is None:
                start = i
            last_loud = i
        elif start is not None and i - last_loud > quiet_end:
            found.append(_tone(samples, start, last_loud + 1))
            start = None
    if start is not None:
        found.append(_tone(samples, start, last_loud + 1))
    return found


def _tone(samples, start, end):
    part = samples[start:end]
    rising = [i for i in range(1, len(part)) if part[i - 1] < 0 <= part[i]]
    frequency = (len(rising) - 1) / ((rising[-1] - rising[0]) / RATE) if len(rising) > 2 else 0
    return start, end - start, frequency


class SilentServer:
    """A sound server that takes every connection and never says a word, as
    a hung daemon does."""

    def __init__(self, folder):
        self.path = os.path.join(folder, "silent-pulse")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(16)
        self.held = []
        self.accepted = 0
        self.running = True
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while self.running:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.held.append(connection)
            self.accepted += 1

    def env(self):
        return {"PULSE_SERVER": "unix:" + self.path}

    def stop(self):
        self.running = False
        self.listener.close()
        for c in self.held:
            c.close()
