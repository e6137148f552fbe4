#!/usr/bin/env python3
"""The three programs read their command lines by the same rules and say
the same things: each case of the table is run against fulgrenix,
fulgrenix-session and fulgrenix-scan, and each must end alike.

A refused command line ends with status 2, nothing on standard output,
and exactly two lines on standard error: "PROGRAM: MESSAGE" and
"Try 'PROGRAM --help' for more information.". Nothing here may start
the program: no display is named, so a fulgrenix that went ahead would
say it found none instead."""

import os
import subprocess

import desktop

PROGRAMS = ("fulgrenix", "fulgrenix-session", "fulgrenix-scan")
HUGE = "x" * 100000


def refused(message):
    return ("refused", message)


HELP = ("help", None)
VERSION = ("version", None)

# args: one list for all three programs, or a list per program where they
# must differ (only two of them take an option with a value, only the
# scanner takes operands). The outcome is the same for all three.
CASES = [
    # An unknown option, long or short, never starts the program.
    (["--verison"], refused("unrecognized option '--verison'")),
    (["-x"], refused("invalid option -- 'x'")),
    (["--he"], refused("unrecognized option '--he'")),
    # --name=value
    (["--help=yes"], refused("option '--help' doesn't allow an argument")),
    (["--version="], refused("option '--version' doesn't allow an argument")),
    (["--frob=3"], refused("unrecognized option '--frob=3'")),
    ({"fulgrenix": ["--camera=storm"], "fulgrenix-session": ["--threshold=150"],
      "fulgrenix-scan": ["--threshold=150", "a.mp4"]},
     {"fulgrenix": refused("unrecognized option '--camera=storm'"),
      "fulgrenix-session": refused("invalid argument '150' for '--threshold': use a whole number from 0 to 100"),
      "fulgrenix-scan": refused("invalid argument '150' for '--threshold': use auto or a jump in percent above 0 "
                                "and at most 100")}),
    # A missing value.
    ({"fulgrenix": ["--camera"], "fulgrenix-session": ["--camera"], "fulgrenix-scan": ["a.mp4", "--output"]},
     {"fulgrenix": refused("unrecognized option '--camera'"),
      "fulgrenix-session": refused("option '--camera' requires an argument"),
      "fulgrenix-scan": refused("option '--output' requires an argument")}),
    ({"fulgrenix": ["--camera", "storm"], "fulgrenix-session": ["--dpi"], "fulgrenix-scan": ["a.mp4", "-o"]},
     {"fulgrenix": refused("unrecognized option '--camera'"),
      "fulgrenix-session": refused("option '--dpi' requires an argument"),
      "fulgrenix-scan": refused("option requires an argument -- 'o'")}),
    # Grouped short options, read in order.
    (["-hx"], HELP),
    (["-xh"], refused("invalid option -- 'x'")),
    (["-hh"], HELP),
    # The answers answer whatever follows them, and only that.
    (["-h"], HELP),
    (["--help", "--frob", "storm"], HELP),
    (["--version", "--help"], VERSION),
    (["--frob", "--help"], refused("unrecognized option '--frob'")),
    # After --, nothing is an option; a program that takes no operands says so.
    ({"fulgrenix": ["--", "--help"], "fulgrenix-session": ["--", "--help"], "fulgrenix-scan": ["--", "--help"]},
     {"fulgrenix": refused("extra operand '--help'"),
      "fulgrenix-session": refused("extra operand '--help'"),
      "fulgrenix-scan": ("video", "--help")}),
    ({"fulgrenix": ["storm"], "fulgrenix-session": ["storm.mp4"], "fulgrenix-scan": []},
     {"fulgrenix": refused("extra operand 'storm'"),
      "fulgrenix-session": refused("extra operand 'storm.mp4'"),
      "fulgrenix-scan": refused("no video given")}),
    # A huge or hostile argument is told by its start, harmlessly.
    (["--" + HUGE], refused("unrecognized option '--" + "x" * 158 + "...' (100002 bytes)")),
    (["--a\x1b[2J\x07"], refused("unrecognized option '--a\\x1b[2J\\x07'")),
]


def run(program, args, folder):
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("FULGRENIX_") and name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    # Each run in a folder of its own: a scanner that went ahead would
    # write there, and a session keeps its desktop in the temporary folder.
    env["TMPDIR"] = folder
    return subprocess.run([os.path.join(desktop.build_dir(), program)] + args, env=env, cwd=folder,
                          capture_output=True, timeout=60)


def fault(program, outcome, r):
    """What is wrong with run `r` of `program`, or None."""
    kind, detail = outcome
    out, err = r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")
    if kind == "refused":
        expected = "%s: %s\nTry '%s --help' for more information.\n" % (program, detail, program)
        if r.returncode != 2 or out != "" or err != expected:
            return "exit %d, out %r, err %r; wanted exit 2 and err %r" % (r.returncode, out[:200], err[:300], expected)
    elif kind == "help":
        if r.returncode != 0 or not out.startswith("Usage: %s [OPTION]" % program) or err != "":
            return "exit %d, out %r, err %r; wanted the help" % (r.returncode, out[:200], err[:300])
    elif kind == "version":
        if r.returncode != 0 or out != "%s %s\n" % (program, os.environ["EXPECTED_VERSION"]) or err != "":
            return "exit %d, out %r, err %r; wanted the version" % (r.returncode, out[:200], err[:300])
    elif kind == "video":
        # Taken as the name of a video, which is not there.
        if r.returncode != 2 or out != "" or not err.startswith("%s: %s: " % (program, detail)):
            return "exit %d, out %r, err %r; wanted %r taken as a video" % (r.returncode, out[:200], err[:300],
                                                                           detail)
    if b"\x1b" in r.stderr or b"\x07" in r.stderr:
        return "a control character reached the terminal: %r" % err[:300]
    return None


def test(folder):
    faults = []
    for number, (args, outcome) in enumerate(CASES):
        for program in PROGRAMS:
            these = args[program] if isinstance(args, dict) else args
            expected = outcome[program] if isinstance(outcome, dict) else outcome
            where = os.path.join(folder, "%02d-%s" % (number, program))
            os.makedirs(where)
            why = fault(program, expected, run(program, these, where))
            if why:
                faults.append("%s %r: %s" % (program, [a[:40] for a in these], why))
            # Nothing was started: the folder is as it was.
            left = os.listdir(where)
            if left and expected[0] != "video":
                faults.append("%s %r: left %r" % (program, [a[:40] for a in these], left[:5]))
    desktop.check(not faults, "%d of %d runs went otherwise:\n%s" % (len(faults), len(CASES) * len(PROGRAMS),
                                                                      "\n".join(faults)))


if __name__ == "__main__":
    desktop.main(test)
