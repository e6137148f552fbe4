#!/usr/bin/env python3
"""Checks that each layer includes only the layers below it.

The program (app/, detection/, capture/, archive/, feedback/) and the
component library (platform/vcl/) must not include the host backends
(platform/host/): they reach the machine through the emulated system.

Usage: check_layers.py [SOURCE_ROOT]   (default: the folder above this one)
Prints every offending include line and exits 1 when there is one.
"""

import re
import sys
from pathlib import Path

# Folder -> folders it must not include from.
FORBIDDEN = {
    "app": ["platform/host"],
    "detection": ["platform/host"],
    "capture": ["platform/host"],
    "archive": ["platform/host"],
    "feedback": ["platform/host"],
    "platform/vcl": ["platform/host"],
}

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def included_path(root, source, name):
    """The included file as a path from the root: a quoted name relative to
    the including file when it lies there, else as written."""
    beside = (source.parent / name).resolve()
    if beside.exists() and beside.is_relative_to(root):
        return beside.relative_to(root).as_posix()
    return Path(name).as_posix()


def inside(path, folder):
    return path == folder or path.startswith(folder + "/")


def offences(root):
    for folder, forbidden in FORBIDDEN.items():
        base = root / folder
        if not base.is_dir():
            continue
        for source in sorted(base.rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
                continue
            lines = source.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = included_path(root, source, match.group(1))
                for below in forbidden:
                    if inside(target, below):
                        where = source.relative_to(root).as_posix()
                        yield f"{where}:{number}: {line.strip()}  ({folder}/ must not include {below}/)"


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent).resolve()
    found = list(offences(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) across layers")
        return 1
    print("layers: no include crosses them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
