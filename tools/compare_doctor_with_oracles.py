#!/usr/bin/python3
"""Checks the font doctor's diagnosis against two outside judges.

    tools/compare_doctor_with_oracles.py BENCH_DOCTOR [--damaged TEST_DOCTOR] [folder ...]

BENCH_DOCTOR is the built bench_doctor program; it diagnoses every font
below the folders (default /usr/share/fonts) with --json. With --damaged,
the built test_doctor writes the damaged fonts of its diagnosis table into a
temporary folder, which is examined as well. Every file is then handed to
OpenType Sanitizer (ots-sanitize, Debian opentype-sanitizer) and read table
by table by fontTools with checkChecksums=1 (python3-fonttools), and the
script prints where they agree and every difference:

  - no font that ots-sanitize accepts may be diagnosed fatal;
  - the tables named by the doctor's checksum findings must be exactly the
    tables fontTools reports a bad checksum for (fonts the doctor judged
    fatal are left out: their checksums are not looked at).

Exits 1 when either rule is broken. Not part of the test suite.
"""

import json
import logging
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

from fontTools.ttLib import TTFont

FINDING = re.compile(r"^Table '(.{4})' checksum mismatch")


class BadChecksums(logging.Handler):
    """Collects fontTools' "bad checksum for 'tag' table" warnings."""

    def __init__(self):
        super().__init__(logging.WARNING)
        self.tags = set()

    def emit(self, record):
        match = re.match(r"bad checksum for '(.{4})' table", record.getMessage())
        if match:
            self.tags.add(match.group(1))


def fonttools_checksums(path):
    """The tags fontTools finds a bad checksum for, or an error text."""
    handler = BadChecksums()
    logger = logging.getLogger("fontTools.ttLib.sfnt")
    logger.addHandler(handler)
    try:
        font = TTFont(path, fontNumber=0, checkChecksums=1, lazy=True)
        for tag in font.reader.keys():
            try:
                font.reader[tag]
            except Exception as error:  # a table past the end, say
                return None, "%s: %s" % (tag, error)
        return handler.tags, None
    except Exception as error:
        return None, str(error)
    finally:
        logger.removeHandler(handler)


def ots_accepts(path):
    result = subprocess.run(["ots-sanitize", path, os.devnull, "0"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, timeout=120)
    return result.returncode == 0, result.stderr.decode("utf-8", "replace").strip().splitlines()[-1:]


def judge(line):
    record = json.loads(line)
    path = record["path"]
    accepted, ots_message = ots_accepts(path)
    tags, error = (None, "web font") if record["isWebFont"] else fonttools_checksums(path)
    return record, accepted, ots_message, tags, error


def damaged_set(test_doctor, folder):
    env = dict(os.environ, KERNOVA_DOCTOR_KEEP_DAMAGED=folder)
    env.setdefault("KERNOVA_FIXTURES", os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures"))
    subprocess.run([test_doctor, "--gtest_filter=Doctor/Diagnosis.*"], env=env, check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    bench = args.pop(0)
    folders = []
    test_doctor = None
    while args:
        arg = args.pop(0)
        if arg == "--damaged" and args:
            test_doctor = args.pop(0)
        else:
            folders.append(arg)
    if not folders:
        folders = ["/usr/share/fonts"]
    scratch = tempfile.TemporaryDirectory(prefix="doctor-damaged-")
    if test_doctor:
        damaged_set(test_doctor, scratch.name)
        folders.append(scratch.name)

    lines = subprocess.run([bench, "--json", *folders], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           check=True).stdout.decode("utf-8", "replace").splitlines()
    with ProcessPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(judge, lines, chunksize=4))

    counts = dict(files=0, fatal=0, ots_accepts=0, ots_rejects=0, fatal_and_ots_rejects=0,
                  checksums_compared=0, checksums_agree=0, not_fatal_ots_rejects=0, fonttools_errors=0)
    broken = []
    notes = []
    for record, accepted, ots_message, tags, error in sorted(results, key=lambda r: r[0]["path"]):
        path = record["path"]
        counts["files"] += 1
        counts["ots_accepts" if accepted else "ots_rejects"] += 1
        fatal = record["isFatal"]
        if fatal:
            counts["fatal"] += 1
            if accepted:
                broken.append("fatal but accepted by ots-sanitize: %s (%s)" % (
                    path, "; ".join(i["title"] for i in record["issues"]) or "FreeType cannot open it"))
            else:
                counts["fatal_and_ots_rejects"] += 1
        elif not accepted and not record["isWebFont"]:
            counts["not_fatal_ots_rejects"] += 1
            notes.append("not fatal here, rejected by ots-sanitize: %s [%s] %s" % (
                path, record["status"], " ".join(ots_message)))
        if fatal or record["isWebFont"]:
            continue
        if error:
            counts["fonttools_errors"] += 1
            notes.append("fontTools could not read %s: %s" % (path, error))
            continue
        ours = {m.group(1) for m in (FINDING.match(f) for f in record["findings"]) if m}
        counts["checksums_compared"] += 1
        if ours == tags:
            counts["checksums_agree"] += 1
        else:
            broken.append("checksum findings differ for %s: doctor %s, fontTools %s" % (
                path, sorted(ours), sorted(tags)))

    for key, value in counts.items():
        print("%-24s %d" % (key, value))
    for line in notes:
        print("note: " + line)
    for line in broken:
        print("DIFFERENCE: " + line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
