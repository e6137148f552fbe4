#!/usr/bin/env python3
"""The include rules between the layers, read from the sources.

  circles   no module of platform/win (a header and the source file of the
            same stem) reaches itself through the includes of its files
  program   app/, detection/, capture/, archive/ and feedback/ include no
            host header and, of platform/win, only the Windows calls the
            program makes (main() also boots the machine, and the
            launch starts the program on it)
  vcl       platform/vcl includes no host header and no part of the
            emulated session's insides
  session   nothing outside platform/win includes the session the Windows
            calls act on: tests, tools and benchmarks work the machine
            through what it offers
  command_line
            command_line/ (the command line's rules, shared by every
            program) stands on the standard C++ library alone, so that
            every layer may include it: the program, vcl, win, host, the
            tools and the scanner

Usage: check_includes.py RULE SOURCE_DIR
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)

# The session's insides: the subsystems' own state, the machine and what
# drives it. A program reaches them only through Windows calls.
WIN_INSIDES = {
    "platform/win/" + name + ".h"
    for name in (
        "capture_drivers", "clipboard", "clock", "disk", "files", "gdi_table", "host_display",
        "host_folders", "host_settings", "icons", "input", "last_error", "loader", "machine",
        "message_pump", "message_queue", "operator", "other_program", "registry", "registry_editor",
        "resource_monitor", "session", "sound", "system_options", "timer_table", "window_table",
    )
}
# Booting the machine, in main(), and launching the program on it.
BOOT_FILES = {"app/main.cpp", "app/launch.cpp"}
BOOT = {"platform/win/machine.h"}
PROGRAM_DIRS = ("app", "detection", "capture", "archive", "feedback")


def sources(root, folder):
    top = os.path.join(root, folder)
    for base, _, names in os.walk(top):
        for name in sorted(names):
            if name.endswith((".h", ".cpp", ".cpp.in")):
                path = os.path.join(base, name)
                yield os.path.relpath(path, root).replace(os.sep, "/")


def includes(root, path):
    """What `path` includes, as paths from the root: a name relative to the
    including file where it lies there (../host/x.h), else as written."""
    with open(os.path.join(root, path), encoding="utf-8") as f:
        names = INCLUDE.findall(f.read())
    found = []
    for name in names:
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
        if os.path.exists(os.path.join(root, beside)) and not beside.startswith(".."):
            found.append(beside.replace(os.sep, "/"))
        else:
            found.append(name)
    return found


def module_of(path):
    """A header and the source file of the same stem are one module."""
    for ext in (".cpp.in", ".cpp", ".h"):
        if path.endswith(ext):
            return path[: -len(ext)]
    return path


def circles(root):
    graph = {}
    for path in sources(root, "platform/win"):
        edges = graph.setdefault(module_of(path), [])
        for inc in includes(root, path):
            target = module_of(inc)
            if inc.startswith("platform/win/") and target != module_of(path) and target not in edges:
                edges.append(target)
    found, state = [], {}

    def visit(node, trail):
        state[node] = "open"
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                found.append(trail[trail.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node, [node])
    return ["module circle: " + " -> ".join(c) for c in found]


def wrong_includes(root, folders, allowed):
    problems = []
    for folder in folders:
        for path in sources(root, folder):
            for inc in includes(root, path):
                why = allowed(path, inc)
                if why:
                    problems.append(f"{path} includes {inc}: {why}")
    return problems


def program_rule(path, inc):
    if inc.startswith("platform/host/"):
        return "the program never reaches the host"
    if inc in WIN_INSIDES and not (path in BOOT_FILES and inc in BOOT):
        return "the program reaches the session only through Windows calls"
    return None


def vcl_rule(path, inc):
    if inc.startswith("platform/host/"):
        return "the component library reaches the host only through win"
    if inc in WIN_INSIDES:
        return "the component library reaches the session only through Windows calls"
    return None


SESSION = "platform/win/session.h"
# Every folder of sources but the emulated Windows itself.
OUTSIDE_WIN = ("app", "detection", "capture", "archive", "feedback", "platform/vcl", "platform/host", "tools",
               "tests", "bench")


def session_rule(path, inc):
    if inc == SESSION:
        return "only the Windows calls find the session; the rest works the machine through what it offers"
    return None


COMMAND_LINE = "command_line"


def command_line_rule(path, inc):
    if inc.startswith(COMMAND_LINE + "/"):
        return None
    if "/" in inc or inc.endswith(".h"):
        return "the command line's rules stand on the standard C++ library alone, below every layer"
    return None


def main(argv):
    if len(argv) != 3 or argv[1] not in ("circles", "program", "vcl", "session", "command_line"):
        print(__doc__, file=sys.stderr)
        return 2
    rule, root = argv[1], argv[2]
    if rule == "circles":
        problems = circles(root)
    elif rule == "program":
        problems = wrong_includes(root, PROGRAM_DIRS, program_rule)
    elif rule == "vcl":
        problems = wrong_includes(root, ("platform/vcl",), vcl_rule)
    elif rule == "command_line":
        problems = wrong_includes(root, (COMMAND_LINE,), command_line_rule)
    else:
        problems = wrong_includes(root, OUTSIDE_WIN, session_rule)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
