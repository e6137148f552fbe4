#!/usr/bin/env python3
"""Bad command lines and bad host settings end with status 2 and a message
that says what to use; good ones start the program; --help and --version
are answered; a stop signal ends the program with the shell's status."""

import os
import signal
import subprocess
import time

import desktop
from desktop import check


def run(program, args=(), settings=None, unset=()):
    env = dict(os.environ)
    for name in list(env):
        if name.startswith("FULGRENIX_") and name != "FULGRENIX_BUILD_DIR":
            del env[name]
    for name in unset:
        env.pop(name, None)
    env.update(settings or {})
    return subprocess.run([os.path.join(desktop.build_dir(), program)] + list(args), env=env, capture_output=True,
                          text=True, timeout=60)


def test(folder):
    bad_settings = [
        ({"FULGRENIX_SHOW": "sideways"}, ["FULGRENIX_SHOW", "normal, minimized or maximized"]),
        ({"FULGRENIX_DISPLAY": "x11"}, ["FULGRENIX_DISPLAY", "sdl or headless"]),
        ({"FULGRENIX_AUDIO": "speaker"}, ["FULGRENIX_AUDIO", "sdl, wav:FILE or none"]),
        ({"FULGRENIX_AUDIO": "wav:" + folder + "/no/such/folder/x.wav"}, ["FULGRENIX_AUDIO", "cannot create"]),
        ({"FULGRENIX_DPI": "lots"}, ["FULGRENIX_DPI", "from 48 to 480"]),
        ({"FULGRENIX_DRIVE_C": folder + "/missing"}, ["FULGRENIX_DRIVE_C", "existing folder"]),
        ({"FULGRENIX_CAMERA": "webcam"}, ["FULGRENIX_CAMERA", "storm[:WxH[:seed]]"]),
        ({"FULGRENIX_CAMERA": "still:" + folder + "/missing.png"}, ["FULGRENIX_CAMERA", "missing.png"]),
    ]
    for settings, said in bad_settings:
        settings = dict(settings, FULGRENIX_DISPLAY=settings.get("FULGRENIX_DISPLAY", "headless"))
        r = run("fulgrenix", settings=settings)
        check(r.returncode == 2, "%r: exit status %d" % (settings, r.returncode))
        check(all(s in r.stderr for s in said), "%r: %r" % (settings, r.stderr))
    # The real display, asked for where there is none.
    r = run("fulgrenix", settings={"FULGRENIX_DISPLAY": "sdl"}, unset=("DISPLAY", "WAYLAND_DISPLAY"))
    check(r.returncode == 2 and "FULGRENIX_DISPLAY" in r.stderr and "headless" in r.stderr, "sdl: %r" % r.stderr)

    bad_options = [
        (["--frobnicate"], "unknown option --frobnicate"),
        (["--seconds"], "--seconds needs a value"),
        (["--threshold", "150"], "from 0 to 100"),
        (["--clock", "fast"], "virtual or real"),
        (["--camera", "still:" + folder + "/missing.png"], "missing.png"),
        (["--camera", "webcam"], "unknown camera"),
        (["--wav", folder + "/no/such/folder/x.wav"], "x.wav"),
    ]
    for args, said in bad_options:
        r = run("fulgrenix-session", args)
        check(r.returncode == 2, "%r: exit status %d" % (args, r.returncode))
        check(said in r.stderr and r.stdout == "", "%r: %r" % (args, r.stderr))
    r = run("fulgrenix-session", ["--help"])
    check(r.returncode == 0 and "usage: fulgrenix-session" in r.stdout and "--until-end" in r.stdout, "--help")

    # Answered by the launcher, whatever else is on the line; the program
    # itself takes no arguments.
    version = os.environ["EXPECTED_VERSION"]
    answered = [
        ("fulgrenix", ["--version"], "fulgrenix %s\n" % version),
        ("fulgrenix", ["whatever", "--version", "--help"], "fulgrenix %s\n" % version),
        ("fulgrenix-session", ["--version"], "fulgrenix-session %s\n" % version),
    ]
    for program, args, said in answered:
        r = run(program, args, unset=("DISPLAY", "WAYLAND_DISPLAY"))
        check(r.returncode == 0 and r.stdout == said, "%s %r: %d %r" % (program, args, r.returncode, r.stdout))
    r = run("fulgrenix", ["--help"], unset=("DISPLAY", "WAYLAND_DISPLAY"))
    check(r.returncode == 0 and r.stdout.startswith("usage: fulgrenix") and "FULGRENIX_CAMERA" in r.stdout and
          "fulgrenix-session" in r.stdout, "fulgrenix --help: %r" % r.stdout)

    # Started where no window can show, nobody could press Démarrer: it
    # says so and where to turn, instead of waiting for ever.
    r = run("fulgrenix", ["--ignored"], settings={"FULGRENIX_CAMERA": "storm:64x48"},
            unset=("DISPLAY", "WAYLAND_DISPLAY"))
    check(r.returncode == 2, "no display: exit status %d" % r.returncode)
    check("Démarrer" in r.stderr and "fulgrenix-session" in r.stderr and "FULGRENIX_DISPLAY=headless" in r.stderr,
          "no display: %r" % r.stderr)

    # Headless, named on purpose, on the real clock the program just runs,
    # until it is stopped; a stop signal closes it (the sound file is then
    # complete) with the status a shell gives for that signal.
    for number, status in ((signal.SIGTERM, 143), (signal.SIGINT, 130)):
        wav = os.path.join(folder, "quiet-%s.wav" % number.name)
        env = dict(os.environ, FULGRENIX_DISPLAY="headless", FULGRENIX_AUDIO="wav:" + wav,
                   FULGRENIX_CAMERA="storm:64x48", FULGRENIX_DESKTOP=folder)
        program = subprocess.Popen([os.path.join(desktop.build_dir(), "fulgrenix")], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(2)
        if program.poll() is not None:
            raise desktop.Fail("the headless program stopped by itself: %r" % (program.communicate(),))
        program.send_signal(number)
        try:
            program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            program.kill()
            raise desktop.Fail("%s: the program still runs 20 s later" % number.name)
        check(program.returncode == status, "%s: exit status %d" % (number.name, program.returncode))
        check(os.path.exists(wav) and os.path.getsize(wav) >= 44, "%s: the sound file was not made" % number.name)


if __name__ == "__main__":
    desktop.main(test)
