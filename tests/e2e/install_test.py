#!/usr/bin/env python3
"""cmake --install into a staging folder puts the programs, their manual
pages, the menu entry, the icons, the software centre's description and
the licence where a desktop looks for them."""

import glob
import os
import subprocess

import desktop
from desktop import check

SIZES = [16, 24, 32, 48, 64, 72, 96, 128, 256]


def test(folder):
    prefix = "/usr/local"
    result = subprocess.run(["cmake", "--install", desktop.build_dir(), "--prefix", prefix],
                            env=dict(os.environ, DESTDIR=folder), capture_output=True, text=True, timeout=120)
    check(result.returncode == 0, "cmake --install: %s" % result.stderr)
    root = folder + prefix

    for program in ("fulgrenix", "fulgrenix-session"):
        path = os.path.join(root, "bin", program)
        check(os.path.isfile(path) and os.access(path, os.X_OK), "no program " + path)
    # The installed programs stand on their own.
    r = subprocess.run([os.path.join(root, "bin", "fulgrenix-session"), "--help"], capture_output=True, text=True,
                       timeout=30)
    check(r.returncode == 0 and r.stdout.startswith("Usage: fulgrenix-session "), "the installed session does not run")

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
    expected = sorted(["bin/fulgrenix", "bin/fulgrenix-scan", "bin/fulgrenix-session", "share/applications/fulgrenix.desktop",
                       "share/metainfo/org.fulgrenix.fulgrenix.metainfo.xml",
                       "share/doc/fulgrenix/copyright", "share/doc/fulgrenix/changelog.gz"] +
                      ["share/man/man1/%s.1.gz" % os.path.basename(p)[:-2]
                       for p in glob.glob(os.path.join(desktop.source_dir(), "docs", "man", "*.1"))] +
                      ["share/icons/hicolor/%dx%d/apps/fulgrenix.png" % (s, s) for s in SIZES])
    check(installed == expected, "installed: %r" % installed)


if __name__ == "__main__":
    desktop.main(test)
