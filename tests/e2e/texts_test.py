#!/usr/bin/env python3
"""Every text that tells the version, the release day or which programs
there are agrees with the build: each program's --version, each manual
page's title line and its SEE ALSO, the changelog's entry, the software
centre's description and the package's own description."""

import datetime
import email.utils
import glob
import gzip
import os
import re
import shlex
import subprocess
import xml.etree.ElementTree as ElementTree

import desktop
from desktop import check


def programs():
    """The programs, one manual page each."""
    return sorted(os.path.basename(p)[:-len(".1")] for p in glob.glob(os.path.join(desktop.source_dir(), "docs",
                                                                                     "man", "*.1")))


def cpack_setting(name):
    text = open(os.path.join(desktop.build_dir(), "CPackConfig.cmake"), encoding="utf-8").read()
    match = re.search(r'^set\(%s "((?:[^"\\]|\\.)*)"\)' % name, text, re.M | re.S)
    check(match is not None, "CPackConfig.cmake sets no %s" % name)
    return match.group(1).replace('\\"', '"').replace("\\n", "\n")


def test(_folder):
    version = os.environ["EXPECTED_VERSION"]
    day = os.environ["EXPECTED_RELEASE_DATE"]
    build = desktop.build_dir()
    generated = os.path.join(build, "generated")
    names = programs()
    check(names == ["fulgrenix", "fulgrenix-scan", "fulgrenix-session"], "manual pages for %r" % names)

    for name in names:
        r = subprocess.run([os.path.join(build, name), "--version"], capture_output=True, text=True, timeout=30)
        check(r.returncode == 0 and r.stdout == "%s %s\n" % (name, version),
              "%s --version: %d %r" % (name, r.returncode, r.stdout))

    # The pages as installed: the title line names the version and the day;
    # SEE ALSO names every other program; nothing is left unfilled.
    for name in names:
        installed = os.path.join(generated, "man", name + ".1.gz")
        with gzip.open(installed, "rt", encoding="utf-8") as f:
            page = f.read()
        check("@" + "PROJECT_VERSION@" not in page and "@FULGRENIX_" not in page, "%s is left unfilled" % installed)
        title = shlex.split(page.splitlines()[0].replace("\\-", "-"))
        check(title[:3] == [".TH", name.upper(), "1"] and title[3] == day and title[4] == "Fulgrenix " + version,
              "%s: .TH %r" % (name, title[1:]))
        see_also = page.split(".SH SEE ALSO", 1)[-1].split(".SH ", 1)[0].replace("\\-", "-")
        named = sorted(re.findall(r"^\.BR (\S+) \(1\)", see_also, re.M))
        check(named == [n for n in names if n != name], "%s: SEE ALSO names %r" % (name, named))

    # The changelog's entry: this version, dated the release day.
    with gzip.open(os.path.join(generated, "changelog.gz"), "rt", encoding="utf-8") as f:
        changelog = f.read()
    check(changelog.startswith("fulgrenix (%s) " % version), "changelog: %r" % changelog.splitlines()[0])
    trailer = re.search(r"^ -- (.+?)  (.+)$", changelog, re.M)
    check(trailer is not None, "changelog has no trailer line: %r" % changelog)
    stamped = email.utils.parsedate_to_datetime(trailer.group(2)).astimezone(datetime.timezone.utc)
    check(stamped.date().isoformat() == day, "changelog dated %s" % trailer.group(2))

    # The software centre's description: this release, every program, and
    # no address the project does not have.
    metainfo = os.path.join(generated, "org.fulgrenix.fulgrenix.metainfo.xml")
    root = ElementTree.parse(metainfo).getroot()
    releases = [(r.get("version"), r.get("date")) for r in root.iter("release")]
    check(releases[:1] == [(version, day)], "metainfo releases %r" % releases)
    provided = sorted(b.text for b in root.iter("binary"))
    check(provided == names, "metainfo provides %r" % provided)
    addresses = [e.tag for e in root.iter() if e.tag in ("url", "screenshots")]
    check(addresses == [], "metainfo names addresses: %r" % addresses)

    # Whoever reads of a filmed storm is sent to the scanner.
    description = cpack_setting("CPACK_DEBIAN_PACKAGE_DESCRIPTION")
    texts = {"the package's description": description, "the changelog": changelog,
             "the metainfo": open(metainfo, encoding="utf-8").read()}
    for name in ("fulgrenix", "fulgrenix-session"):
        with gzip.open(os.path.join(generated, "man", name + ".1.gz"), "rt", encoding="utf-8") as f:
            texts["fulgrenix(1)" if name == "fulgrenix" else name + "(1)"] = f.read().replace("\\-", "-")
    for where, text in texts.items():
        storm = re.search(r"film(ed)? (a )?storm|storm (already )?filmed|filmed storm", text.replace("\n", " "), re.I)
        check(storm is not None and "fulgrenix-scan" in text, "%s does not send a filmed storm to fulgrenix-scan" % where)
    check(cpack_setting("CPACK_PACKAGE_VERSION") == version, "the package's version")


if __name__ == "__main__":
    desktop.main(test)
