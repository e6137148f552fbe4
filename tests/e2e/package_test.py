#!/usr/bin/env python3
"""The Debian package as a distribution takes it: `cpack -G DEB` from the
build, lintian without an error or a warning, the fields a packager looks
at, the software centre's and the menu's files valid, every manual page
rendering without a warning, and the programs run from the unpacked
package. Two packagings give the same bytes, every file dated from the
release day, and lintian finds no hardening missing."""

import glob
import gzip
import io
import os
import subprocess
import tarfile
import time

import desktop
from desktop import check

ICON_SIZES = [16, 24, 32, 48, 64, 72, 96, 128, 256]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=kwargs.pop("timeout", 300), **kwargs)


def field(deb, name):
    return run(["dpkg-deb", "-f", deb, name]).stdout.strip()


def cpack(folder):
    build = desktop.build_dir()
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    r = run(["cpack", "-G", "DEB", "-B", folder, "--config", os.path.join(build, "CPackConfig.cmake")], cwd=build,
            env=env, timeout=600)
    check(r.returncode == 0, "cpack: %s %s" % (r.stdout[-2000:], r.stderr[-2000:]))
    debs = glob.glob(os.path.join(folder, "*.deb"))
    check(len(debs) == 1, "packages made: %r" % debs)
    return debs[0]


def members(deb, part):
    """The (name, mtime) of every member of the package's control or data archive."""
    r = subprocess.run(["dpkg-deb", "--ctrl-tarfile" if part == "control" else "--fsys-tarfile", deb],
                       capture_output=True, timeout=120)
    check(r.returncode == 0, "dpkg-deb: %s" % r.stderr)
    with tarfile.open(fileobj=io.BytesIO(r.stdout)) as archive:
        return [(m.name, m.mtime) for m in archive.getmembers()]


def test(folder):
    deb = cpack(os.path.join(folder, "first"))
    # A second packaging a moment later gives the same bytes: nothing in it
    # is dated from the hour it was made.
    time.sleep(1.5)
    again = cpack(os.path.join(folder, "second"))
    check(open(deb, "rb").read() == open(again, "rb").read(), "two packagings differ: %s %s" % (deb, again))
    released = int(subprocess.run(["date", "-u", "-d", os.environ["EXPECTED_RELEASE_DATE"] + " 12:00", "+%s"],
                                  capture_output=True, text=True, check=True).stdout)
    for part in ("control", "data"):
        late = [(name, mtime) for name, mtime in members(deb, part) if mtime > released]
        check(late == [], "%s files dated after the release day: %r" % (part, late[:5]))

    check(field(deb, "Package") == "fulgrenix", "Package: %s" % field(deb, "Package"))
    check(field(deb, "Version") == os.environ["EXPECTED_VERSION"], "Version: %s" % field(deb, "Version"))
    depends = field(deb, "Depends")
    # Worked out from the libraries the programs load.
    for library in ("libsdl2", "libjpeg62-turbo", "libpng16", "libv4l-0", "libavcodec", "libfreetype6", "libc6"):
        check(library in depends, "Depends has no %s: %s" % (library, depends))
    check(field(deb, "Recommends") == "fonts-wine", "Recommends: %s" % field(deb, "Recommends"))

    # Every tag lintian has, down to the pedantic ones: no error, no
    # warning, and nothing about the programs' hardening.
    r = run(["lintian", "-I", "-E", "--pedantic", "--fail-on", "error,warning", "--no-tag-display-limit", deb],
            timeout=600)
    flagged = [line for line in r.stdout.splitlines() if line[:2] in ("E:", "W:") or "hardening" in line]
    # The maintainer is whoever builds the package (DEBEMAIL when CMake
    # configured). Built by nobody who gave an address, the package and its
    # changelog name none rather than a made-up one: then lintian may say
    # that of the Maintainer field and of the changelog's trailer, and
    # nothing else.
    maintainer = field(deb, "Maintainer")
    if "@" not in maintainer:
        no_address = ("E: fulgrenix: malformed-contact Maintainer ",
                      'W: fulgrenix: syntax-error-in-debian-changelog "badly formatted trailer line"',
                      'W: fulgrenix: syntax-error-in-debian-changelog "found eof where expected more change data or '
                      'trailer"')
        flagged = [line for line in flagged if not line.startswith(no_address)]
    check(not flagged and (r.returncode == 0 or "@" not in maintainer), "lintian: %s %s" % (r.stdout, r.stderr))

    root = os.path.join(folder, "root")
    r = run(["dpkg", "-x", deb, root])
    check(r.returncode == 0, "dpkg -x: %s" % r.stderr)
    usr = os.path.join(root, "usr")
    for path in ["bin/fulgrenix", "bin/fulgrenix-session", "share/applications/fulgrenix.desktop",
                 "share/metainfo/org.fulgrenix.fulgrenix.metainfo.xml", "share/doc/fulgrenix/copyright",
                 "share/doc/fulgrenix/changelog.gz"] + \
            ["share/icons/hicolor/%dx%d/apps/fulgrenix.png" % (s, s) for s in ICON_SIZES]:
        check(os.path.isfile(os.path.join(usr, path)), "not in the package: " + path)
    for size in ICON_SIZES:
        icon = os.path.join(usr, "share/icons/hicolor/%dx%d/apps/fulgrenix.png" % (size, size))
        check(desktop.png_size(icon) == (size, size), "%s is %dx%d" % ((icon,) + desktop.png_size(icon)))
    copyright_text = open(os.path.join(usr, "share/doc/fulgrenix/copyright"), encoding="utf-8").read()
    check(copyright_text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
          and "License: Expat" in copyright_text, "copyright: %r" % copyright_text[:300])

    r = run(["appstreamcli", "validate", "--no-net", "--pedantic",
             os.path.join(usr, "share/metainfo/org.fulgrenix.fulgrenix.metainfo.xml")])
    check(r.returncode == 0, "appstreamcli validate: %s %s" % (r.stdout, r.stderr))
    r = run(["desktop-file-validate", os.path.join(usr, "share/applications/fulgrenix.desktop")])
    check(r.returncode == 0 and r.stdout == "", "desktop-file-validate: %s" % r.stdout)

    # A page for each program, each rendering cleanly.
    pages = sorted(glob.glob(os.path.join(usr, "share/man/man1/*.1.gz")))
    programs = sorted(os.listdir(os.path.join(usr, "bin")))
    check(sorted(os.path.basename(p)[:-len(".1.gz")] for p in pages) == programs, "pages %r for %r" % (pages, programs))
    for page in pages:
        r = run(["man", "--warnings", "-l", page], env=dict(os.environ, MANWIDTH="80"))
        check(r.returncode == 0 and r.stderr == "" and len(r.stdout) > 1000, "man %s: %s" % (page, r.stderr))
        with gzip.open(page, "rt", encoding="utf-8") as f:
            source = f.read()
        check(".SH EXIT STATUS" in source and ".SH FILES" in source, "%s lacks a section" % page)

    # The unpacked programs run on their own.
    env = {k: v for k, v in os.environ.items() if not k.startswith("FULGRENIX_")}
    r = run([os.path.join(usr, "bin/fulgrenix"), "--version"], env=env, timeout=30)
    check(r.returncode == 0 and r.stdout == "fulgrenix %s\n" % os.environ["EXPECTED_VERSION"],
          "fulgrenix --version: %d %r" % (r.returncode, r.stdout))
    desk = os.path.join(folder, "Desktop")
    r = run([os.path.join(usr, "bin/fulgrenix-session"), "--camera", "storm", "--seconds", "2", "--threshold", "0",
             "--desktop", desk], env=env, timeout=120)
    check(r.returncode == 0, "fulgrenix-session: %d %s" % (r.returncode, r.stderr))
    summary = dict(line.split(": ", 1) for line in r.stdout.splitlines())
    check(int(summary["frames"]) > 0 and int(summary["photos"]) == len(desktop.photos(desk + "/Fulgrenix")) > 0,
          "the unpacked session: %r" % summary)


if __name__ == "__main__":
    desktop.main(test)
