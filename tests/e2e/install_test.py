#!/usr/bin/env python3
"""cmake --install into a staging folder puts the programs, the menu entry
and the icons where a desktop looks for them."""

import os
import subprocess

import desktop
from desktop import check

SIZES = [16, 24, 32, 48, 64, 72, 96, 128]


def test(folder):
    prefix = "/usr/local"
    result = subprocess.run(["cmake", "--install", desktop.build_dir(), "--prefix", prefix],
                            env=dict(os.environ, DESTDIR=folder), capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "cmake --install: %s" % result.stderr)
    root = folder + prefix

    for program in ("fulgrenix", "fulgrenix-session", "fulgrenix-scan"):
        path = os.path.join(root, "bin", program)
        check(os.path.isfile(path) and os.access(path, os.X_OK), "no program " + path)
    # The installed programs stand on their own.
    r = subprocess.run([os.path.join(root, "bin", "fulgrenix-session"), "--help"], capture_output=True, text=True,
                       timeout=30)
    check(r.returncode == 0 and "usage" in r.stdout, "the installed session does not run")
    r = subprocess.run([os.path.join(root, "bin", "fulgrenix-scan"), "--help"], capture_output=True, text=True,
                       timeout=30)
    check(r.returncode == 0 and "Usage: fulgrenix-scan" in r.stdout, "the installed scanner does not run")
    man = os.path.join(root, "share", "man", "man1", "fulgrenix-scan.1")
    check(os.path.isfile(man), "no man page " + man)

    entry = os.path.join(root, "share", "applications", "fulgrenix.desktop")
    check(os.path.isfile(entry), "no desktop entry")
    fields = dict(line.split("=", 1) for line in open(entry, encoding="utf-8").read().splitlines() if "=" in line)
    check(fields.get("Exec", "").split()[0] == "fulgrenix", "Exec=%s" % fields.get("Exec"))
    check(fields.get("Icon") == "fulgrenix", "Icon=%s" % fields.get("Icon"))
    r = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True, timeout=30)
    check(r.returncode == 0, "desktop-file-validate: %s" % r.stdout)

    for size in SIZES:
        icon = os.path.join(root, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps", "fulgrenix.png")
        check(os.path.isfile(icon), "no icon " + icon)
        check(desktop.png_size(icon) == (size, size), "%s is %dx%d" % ((icon,) + desktop.png_size(icon)))

    installed = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, files in os.walk(root) for f in files)
    check(len(installed) == 3 + 1 + len(SIZES) + 1, "installed: %r" % installed)


if __name__ == "__main__":
    desktop.main(test)
