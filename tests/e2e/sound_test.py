#!/usr/bin/env python3
"""The real fulgrenix with a real sound server: its double beep recorded
from a PulseAudio null sink and measured, run by root and by an ordinary
user; a start with a sound server that never answers; and a start with
none at all.

    sound_test.py beep|beep-ordinary-user|silent-server|no-server
"""

import datetime
import os
import pwd
import resource
import subprocess
import sys
import time

import desktop
import sound_server
from desktop import check

STILL_COLOUR = (255, 180, 60)  # red at full scale: every frame reaches 100 %
START = (352, 15)  # Button1 in the main window's client area
RATE = sound_server.RATE
# A tone sounds this long after its Beep call was due: room for a thread
# without real-time rights to wake up late without the tones moving.
TONE_LATENCY_MS = 100


def clean_environment():
    for name in ("FULGRENIX_DISPLAY", "FULGRENIX_DPI", "FULGRENIX_SHOW", "FULGRENIX_DRIVE_C", "FULGRENIX_AUDIO",
                 "FULGRENIX_CAMERA", "FULGRENIX_DESKTOP", "PULSE_SERVER", "SDL_AUDIODRIVER"):
        os.environ.pop(name, None)


class OrdinaryUser:
    """Runs the program as an account without privilege and without a
    real-time limit, as every plain desktop account is: its threads can only
    be ordinary ones. Run by root, the test hands the program to the
    account "nobody"; run by anyone else, it is that account already."""

    def __init__(self, folder):
        self.account = pwd.getpwnam("nobody") if os.geteuid() == 0 else pwd.getpwuid(os.geteuid())
        # Everything the program reads or makes lies in a folder it may walk.
        os.chmod(folder, 0o755)
        self.home = os.path.join(folder, "account")
        os.makedirs(self.home)
        if os.geteuid() == 0:
            os.chown(self.home, self.account.pw_uid, self.account.pw_gid)

    def popen_options(self):
        def no_realtime():
            resource.setrlimit(resource.RLIMIT_RTPRIO, (0, 0))
        options = dict(preexec_fn=no_realtime)
        if os.geteuid() == 0:
            options.update(user=self.account.pw_uid, group=self.account.pw_gid, extra_groups=[])
        return options

    def env(self):
        return dict(HOME=self.home, USER=self.account.pw_name, LOGNAME=self.account.pw_name)


def start_program(x, folder, settings, user=None):
    log_path = os.path.join(folder, "fulgrenix.log")
    log = open(log_path, "w")
    options = user.popen_options() if user else {}
    if user:
        settings = dict(settings, **user.env())
    program = subprocess.Popen([os.path.join(desktop.build_dir(), "fulgrenix")], env=x.env(**settings),
                               stdout=log, stderr=log, **options)
    return program, log_path


def made_at(path):
    """When a photo's file was made, on the wall clock: right after its
    frame triggered, before the photo is encoded and written, which on a
    busy machine can take some tens of milliseconds. Where the file system
    keeps no birth time, when it was last written."""
    made = subprocess.run(["stat", "--format=%w", path], capture_output=True, text=True).stdout.strip()
    if made and made != "-":
        day, clock, zone = made.split()
        whole, _, fraction = clock.partition(".")
        stamp = datetime.datetime.strptime("%s %s %s" % (day, whole, zone), "%Y-%m-%d %H:%M:%S %z").timestamp()
        return stamp + float("0." + (fraction or "0"))
    return os.stat(path).st_mtime_ns / 1e9


def scheduling_policies(pid):
    """The scheduling policy of each of a process's threads (0: an
    ordinary one)."""
    policies = []
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, task)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        policies.append(int(fields[38]))  # field 41 of stat, counted after the name
    return policies


def still_camera(folder):
    picture = os.path.join(folder, "still.ppm")
    desktop.write_ppm(picture, 320, 240, STILL_COLOUR)
    return "still:" + picture


def close(x, program, window):
    """The program ends without waiting for its sound device. (Its exit
    status is the window tests' to check.)"""
    _, left, top, _, _ = window
    x.click(left + 160, top + 120)
    x.key("alt+F4")
    try:
        program.wait(timeout=15)
    except subprocess.TimeoutExpired:
        raise desktop.Fail("Alt+F4 did not close the program")


def terminal_lines(log_path):
    with open(log_path) as f:
        return [line.rstrip("\n") for line in f if line.strip()]


def only_own_notes(lines):
    """The libraries' own chatter ("ALSA lib ...") stays off the terminal."""
    strangers = [line for line in lines if not line.startswith("fulgrenix: ")]
    check(not strangers, "lines on the terminal that are not the program's: %s" % strangers)


def beep(folder, user=None):
    """Frames trigger for half a second, then detection is stopped: one double
    beep, 500 ms after the last triggered frame and the output's latency, as
    the sink played it."""
    server = sound_server.PulseServer(folder)
    x = desktop.XServer()
    program = None
    try:
        # A desktop folder that does not exist yet, as on a fresh account.
        home = os.path.join(user.home if user else folder, "fresh-account", "Desktop")
        settings = dict(server.env(), FULGRENIX_CAMERA=still_camera(folder), FULGRENIX_DESKTOP=home)
        program, log_path = start_program(x, folder, settings, user)
        window = x.find_window("Fulgrenix")
        check(window is not None, "no window titled Fulgrenix")
        _, left, top, _, _ = window
        check(os.path.isdir(home), "the desktop folder was not made at start")
        # The sound device opens in the background: give it a moment, as a
        # user's first trigger would.
        time.sleep(1.0)
        recording = server.record()
        x.click(left + START[0], top + START[1])
        time.sleep(0.5)
        x.click(left + START[0], top + START[1])
        time.sleep(2.0)  # 500 ms delay, 550 ms of beep, and the recorder's latency
        samples = recording.stop()
        said = terminal_lines(log_path)
        if user:
            policies = scheduling_policies(program.pid)
            check(policies and all(p == 0 for p in policies),
                  "the ordinary user's threads run with scheduling policies %s" % policies)
        close(x, program, window)
        program = None

        photo_folder = os.path.join(home, "Fulgrenix")
        names = desktop.photos(photo_folder)
        check(len(names) >= 3, "%d photos" % len(names))
        last_trigger = made_at(os.path.join(photo_folder, names[-1]))

        found = sound_server.tones(samples)
        described = ", ".join("%.1f ms at %.1f ms (%.1f Hz)" % (n * 1000 / RATE, (s - found[0][0]) * 1000 / RATE, f)
                              for s, n, f in found)
        print("recorded: " + described)
        check(len(found) == 2, "%d tones recorded, not 2: %s" % (len(found), described))
        (start1, count1, f1), (start2, count2, f2) = found
        length1, gap, length2 = count1 * 1000 / RATE, (start2 - start1 - count1) * 1000 / RATE, count2 * 1000 / RATE
        delay = (recording.wall_time(start1) - last_trigger) * 1000
        print("tone %.1f ms, gap %.1f ms, tone %.1f ms, %.1f ms after the last triggered frame"
              % (length1, gap, length2, delay))
        check(abs(length1 - 100) <= 5, "the first tone lasts %.1f ms" % length1)
        check(abs(gap - 50) <= 5, "the pause lasts %.1f ms" % gap)
        check(abs(length2 - 400) <= 5, "the second tone lasts %.1f ms" % length2)
        check(all(abs(f - 550) <= 2 for f in (f1, f2)), "tones of %.1f and %.1f Hz" % (f1, f2))
        check(abs(delay - 500 - TONE_LATENCY_MS) <= 15,
              "the beep starts %.1f ms after the last triggered frame" % delay)
        # Whole sines: no tone starts or ends cut in the middle of a wave.
        for first, count, _ in found:
            peak = max(abs(s) for s in samples[first:first + count])
            head = max(abs(s) for s in samples[first:first + RATE // 550])
            tail = max(abs(s) for s in samples[first + count - RATE // 550:first + count])
            check(head > peak * 0.9 and tail > peak * 0.9, "a tone is faded or cut at an end")
        only_own_notes(said)
    finally:
        if program is not None:
            program.kill()
            program.wait()
        x.stop()
        server.stop()


def beep_ordinary_user(folder):
    """The same beep, the program run by a user whose threads may not be
    scheduled ahead of ordinary work. The sound server stays a desktop's,
    ahead of ordinary work."""
    beep(folder, OrdinaryUser(folder))


def end_start(x, program):
    """Kills a start being timed and waits until its window is gone, so the
    next start's window is not taken for it."""
    program.kill()
    program.wait()
    desktop.wait_for(lambda: not x.run("xdotool", "search", "--onlyvisible", "--name", "^Fulgrenix$").stdout.split(),
                     10, "the window of a killed program to go")


def silent_server(folder):
    """A sound server that accepts and never answers holds up neither the
    window nor the ticks; the user is told once that the beep is silent."""
    server = sound_server.SilentServer(folder)
    x = desktop.XServer()
    program = None
    try:
        home = os.path.join(folder, "Desktop")
        camera = still_camera(folder)
        # How long this machine takes to show the window with no sound at
        # all against how long with the silent server, in turns, so that
        # both see the same load; the quickest of each is compared. A start
        # that waited for the server would take its patience (3 s) longer.
        without_sound, with_server = [], []
        for attempt in range(3):
            began = time.time()
            program, _ = start_program(x, folder, dict(FULGRENIX_AUDIO="none", FULGRENIX_CAMERA=camera,
                                                       FULGRENIX_DESKTOP=home))
            check(x.find_window("Fulgrenix") is not None, "no window titled Fulgrenix")
            without_sound.append(time.time() - began)
            end_start(x, program)
            program = None

            began = time.time()
            program, log_path = start_program(x, folder, dict(server.env(), FULGRENIX_CAMERA=camera,
                                                              FULGRENIX_DESKTOP=home))
            window = x.find_window("Fulgrenix")
            with_server.append(time.time() - began)
            check(window is not None, "no window titled Fulgrenix")
            if attempt < 2:
                end_start(x, program)
                program = None
        print("window after %s s with the silent server, %s s without sound"
              % (" ".join("%.2f" % t for t in with_server), " ".join("%.2f" % t for t in without_sound)))
        check(min(with_server) < min(without_sound) + 1.0,
              "the window came after %.1f s at the quickest (%.1f s without sound)"
              % (min(with_server), min(without_sound)))
        _, left, top, _, _ = window
        # Detection runs and its beeps, silent, hold nothing up.
        x.click(left + START[0], top + START[1])
        desktop.wait_for(lambda: len(desktop.photos(os.path.join(home, "Fulgrenix"))) >= 10, 10, "photos")
        x.click(left + START[0], top + START[1])
        desktop.wait_for(lambda: any("the beep will be silent" in line for line in terminal_lines(log_path)), 10,
                         "the note that the beep is silent")
        check(server.accepted >= 1, "the program never asked the sound server")
        lines = terminal_lines(log_path)
        # Besides the line naming the camera opened, the note alone.
        notes = [line for line in lines if not line.startswith("fulgrenix: camera ")]
        check(notes == ["fulgrenix: the sound server does not answer; the beep will be silent"],
              "the terminal reads %s" % lines)
        close(x, program, window)
        program = None
    finally:
        if program is not None:
            program.kill()
            program.wait()
        x.stop()
        server.stop()


def no_server(folder):
    """No sound server and no sound card: one line says the beep is silent,
    and nothing else reaches the terminal but the program's own notes."""
    program = None
    try:
        settings = dict(os.environ, FULGRENIX_DISPLAY="headless", FULGRENIX_DESKTOP=os.path.join(folder, "Desktop"),
                        PULSE_SERVER="unix:" + os.path.join(folder, "no-server-here"))
        # ALSA with nothing to open, even on a machine with a sound card: it
        # says so at length on standard error unless it is kept quiet.
        alsa_config = os.path.join(folder, "asound.conf")
        open(alsa_config, "w").close()
        settings["ALSA_CONFIG_PATH"] = alsa_config
        log_path = os.path.join(folder, "fulgrenix.log")
        with open(log_path, "w") as log:
            program = subprocess.Popen([os.path.join(desktop.build_dir(), "fulgrenix")], env=settings,
                                       stdout=log, stderr=log)
        desktop.wait_for(lambda: any("the beep will be silent" in line for line in terminal_lines(log_path)), 10,
                         "the note that the beep is silent")
        time.sleep(0.5)  # whatever else would come
        program.terminate()
        program.wait(timeout=10)
        program = None
        lines = terminal_lines(log_path)
        only_own_notes(lines)
        check(len([line for line in lines if "the beep will be silent" in line]) == 1, "the terminal reads %s" % lines)
        if not any(name.startswith("video") for name in os.listdir("/dev")):
            camera = [line for line in lines if "no camera found" in line]
            check(len(camera) == 1 and "FULGRENIX_CAMERA=storm" in camera[0] and "screen" in camera[0],
                  "the terminal reads %s" % lines)
    finally:
        if program is not None:
            program.kill()
            program.wait()


if __name__ == "__main__":
    clean_environment()
    tests = {"beep": beep, "beep-ordinary-user": beep_ordinary_user, "silent-server": silent_server,
             "no-server": no_server}
    desktop.main(tests[sys.argv[1]])
