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
    # Header bytes that would retitle and clear the terminal if echoed.
    hostile_y4m = os.path.join(folder, "hostile.y4m")
    with open(hostile_y4m, "wb") as f:
        f.write(b"YUV4MPEG2 W1\x1b]0;PWNED\x07\x1b[2J H120 F25:1 C420\nFRAME\n")
    fifo = os.path.join(folder, "camera.fifo")
    os.mkfifo(fifo)
    os.makedirs(os.path.join(folder, "C"))
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("a file")
    bad_settings = [
        ({"FULGRENIX_DESKTOP": "Bureau"}, ["FULGRENIX_DESKTOP", "absolute"]),
        ({"FULGRENIX_DESKTOP": folder + "/notes.txt"}, ["FULGRENIX_DESKTOP", "a file"]),
        ({"FULGRENIX_DESKTOP": folder + "/" + "x" * 100000}, ["FULGRENIX_DESKTOP", "too long"]),
        ({"FULGRENIX_DESKTOP": folder + "/Bureau", "FULGRENIX_DRIVE_C": os.path.join(folder, "C")},
         ["FULGRENIX_DESKTOP", "inside drive C"]),
        ({"FULGRENIX_DESKTOP": folder + "/a\x1b[2Jb"}, ["FULGRENIX_DESKTOP", "\\x1b[2J"]),
        ({"FULGRENIX_CAMERA": "still:" + fifo}, ["FULGRENIX_CAMERA", "not a regular file"]),
        ({"FULGRENIX_CAMERA": "video:" + fifo}, ["FULGRENIX_CAMERA", "not a regular file"]),
        ({"FULGRENIX_CAMERA": "y4m:" + hostile_y4m}, ["FULGRENIX_CAMERA", "\\x1b]0;PWNED"]),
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
        check(all(s in r.stderr for s in said), "%r: %r" % (settings, r.stderr[:300]))
        check("\x1b" not in r.stderr and "\x07" not in r.stderr, "%r: a control character reached the terminal" % settings)
    # The real display, asked for where there is none.
    r = run("fulgrenix", settings={"FULGRENIX_DISPLAY": "sdl"}, unset=("DISPLAY", "WAYLAND_DISPLAY"))
    check(r.returncode == 2 and "FULGRENIX_DISPLAY" in r.stderr and "headless" in r.stderr, "sdl: %r" % r.stderr)

    bad_options = [
        (["--frobnicate"], "unrecognized option '--frobnicate'"),
        (["--seconds"], "option '--seconds' requires an argument"),
        (["--threshold", "150"], "from 0 to 100"),
        (["--clock", "fast"], "virtual or real"),
        (["--camera", "still:" + folder + "/missing.png"], "missing.png"),
        (["--camera", "webcam"], "unknown camera"),
        (["--wav", folder + "/no/such/folder/x.wav"], "x.wav"),
        (["--wav", "/dev/full"], "/dev/full"),
        (["--screenshot", folder], "is a folder"),
        (["--desktop", folder + "/" + "/".join(["d" * 200] * 21)], folder + "/ddd"),
        (["--camera", "y4m:" + hostile_y4m], "\\x1b]0;PWNED\\x07\\x1b[2J"),
        # As FULGRENIX_DESKTOP does, the desktop option takes no control characters.
        (["--desktop", folder + "/a\x1b[2Jb"], "a folder path holds no control characters"),
    ]
    # A huge argument is told by its start and its length, wherever it is told.
    huge = "h" * 100000
    huge_options = [
        (["--" + huge], "unrecognized option '--hhh"),
        (["--threshold", huge], "invalid argument 'hhh"),
        (["--camera", "still:" + folder + "/" + huge], "(%d bytes)" % len("still:" + folder + "/" + huge)),
        (["--camera", "video:/tmp/" + huge + "/x.mp4"], "(100017 bytes)"),
        (["--camera", huge], "(100000 bytes)"),
        (["--desktop", folder + "/" + huge], "(%d bytes)" % (len(folder) + 100001)),
        (["--wav", folder + "/" + huge], "(%d bytes)" % (len(folder) + 100001)),
        (["--screenshot", "/tmp/" + huge + "/x.png"], "for the screenshot"),
        # A storm of 100,000 digits of seed: opened, then refused as no recording.
        (["--until-end", "--camera", "storm:64x48:" + "0" * 100000], "(100012 bytes)"),
    ]
    for args, said in huge_options:
        r = run("fulgrenix-session", args)
        shown = [a[:30] for a in args]
        check(r.returncode == 2, "%r: exit status %d" % (shown, r.returncode))
        check(said in r.stderr and len(r.stderr) < 1000, "%r: %d bytes: %r" % (shown, len(r.stderr), r.stderr[:1000]))
    r = run("fulgrenix", settings={"FULGRENIX_DISPLAY": "headless", "FULGRENIX_CAMERA": "still:" + folder + "/" + huge})
    check(r.returncode == 2 and len(r.stderr) < 1000, "FULGRENIX_CAMERA huge: %d bytes: %r" % (len(r.stderr),
                                                                                            r.stderr[:1000]))
    for args, said in bad_options:
        r = run("fulgrenix-session", args)
        check(r.returncode == 2, "%r: exit status %d" % (args, r.returncode))
        check(said in r.stderr and r.stdout == "", "%r: %r" % (args, r.stderr))
        check("\x1b" not in r.stderr and "\x07" not in r.stderr, "%r: a control character reached the terminal" % args)
    r = run("fulgrenix-session", ["--help"])
    check(r.returncode == 0 and r.stdout.startswith("Usage: fulgrenix-session ") and "--until-end" in r.stdout, "--help")

    # Answered by the launcher, whatever follows; the program itself takes
    # no arguments.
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
    check(r.returncode == 0 and r.stdout.startswith("Usage: fulgrenix ") and "FULGRENIX_CAMERA" in r.stdout and
          "fulgrenix-session" in r.stdout, "fulgrenix --help: %r" % r.stdout)

    # Started where no window can show, nobody could press Démarrer: it
    # says so and where to turn, instead of waiting for ever.
    r = run("fulgrenix", settings={"FULGRENIX_CAMERA": "storm:64x48"},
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
        log_path = os.path.join(folder, "quiet-%s.log" % number.name)
        with open(log_path, "w") as log:
            program = subprocess.Popen([os.path.join(desktop.build_dir(), "fulgrenix")], env=env,
                                       stdout=log, stderr=log)
        # Signalled once it runs: a loaded machine may take seconds just to
        # load the program's libraries, and until then a signal ends any
        # process as it would.
        desktop.wait_for(lambda: "camera storm" in open(log_path).read() or program.poll() is not None, 60,
                         "the program to start")
        time.sleep(1)
        if program.poll() is not None:
            raise desktop.Fail("the headless program stopped by itself: %r" % open(log_path).read())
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
