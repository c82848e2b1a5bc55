#!/usr/bin/python3
"""Checks the font parser against fontTools on every font below some folders.

    tools/compare_with_fonttools.py BENCH_PARSE [folder ...]

BENCH_PARSE is the built bench_parse program; it parses the files with
--json and this script reads each file again with fontTools
(python3-fonttools) and compares the facts both read straight from the
tables: the container format, glyph count, embedding flags, variation,
weight and width classes, monospace flags and the names. Files the parser
refuses are listed too, with fontTools' opinion of them. Exits 1 when any
fact differs. Not part of the test suite.
"""

import json
import os
import subprocess
import sys

from fontTools.ttLib import TTFont, TTLibError

FONT_EXTENSIONS = (".ttf", ".otf", ".ttc", ".otc")


def name_slots(font):
    """Name ID -> text, settled as the parser does: the first non-empty
    text fills an ID and every Windows-platform text replaces it."""
    slots = {}
    if "name" not in font:
        return slots
    for record in font["name"].names:
        try:
            text = record.toUnicode(errors="replace")
        except Exception:  # an encoding fontTools cannot decode
            continue
        if not text:
            continue
        if not slots.get(record.nameID) or record.platformID == 3:
            slots[record.nameID] = text
    return slots


def clean(text):
    return "".join(c for c in text if c.isprintable()).strip()


def expected(path):
    ext = os.path.splitext(path)[1].lower()
    font = TTFont(path, fontNumber=0, lazy=True) if ext in (".ttc", ".otc") else TTFont(path, lazy=True)
    with open(path, "rb") as f:
        collection = f.read(4) == b"ttcf"
    facts = {}
    if collection:
        facts["format"] = "TTC"
    else:
        facts["format"] = "OTF" if font.sfntVersion == "OTTO" else "TTF"
    if "maxp" in font:
        facts["glyphCount"] = font["maxp"].numGlyphs
    facts["isVariable"] = "fvar" in font
    monospace = False
    if "OS/2" in font:
        os2 = font["OS/2"]
        facts["fsType"] = os2.fsType
        weight = os2.usWeightClass
        scaled = weight * 100 if 1 <= weight <= 9 else weight
        facts["propWeight"] = 0 if scaled <= 300 else (1 if scaled < 600 else 2)
        width = os2.usWidthClass
        facts["propWidth"] = 0 if width <= 3 else (1 if width <= 6 else 2)
        monospace = os2.panose.bProportion == 9
    if "post" in font and font["post"].isFixedPitch:
        monospace = True
    facts["isMonospace"] = monospace

    names = name_slots(font)
    for candidate in (16, 1, 4):
        if clean(names.get(candidate, "")):
            facts["familyName"] = clean(names[candidate])
            break
    style = names.get(17) or names.get(2) or "Regular"
    facts["styleName"] = style.strip()
    if names.get(6):
        facts["postscriptName"] = names[6].strip()
    return facts


def actual_value(record, key):
    value = record.get(key)
    return value.strip() if isinstance(value, str) else value


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    bench = sys.argv[1]
    folders = sys.argv[2:] or ["/usr/share/fonts"]
    output = subprocess.run([bench, "--threads", "1", "--json", *folders], check=True,
                            capture_output=True, text=True).stdout
    parsed = {}
    for line in output.splitlines():
        record = json.loads(line)
        parsed[record["path"]] = record

    files = []
    for folder in folders:
        for base, _, names in os.walk(folder):
            files += [os.path.join(base, n) for n in names if n.lower().endswith(FONT_EXTENSIONS)]
    files.sort()

    differences = 0
    agreed = 0
    for path in files:
        try:
            facts = expected(path)
        except (TTLibError, Exception) as error:  # fontTools refuses the file
            if path in parsed:
                print(f"{path}: parsed, but fontTools refuses it ({error})")
            else:
                agreed += 1
            continue
        record = parsed.get(path)
        if record is None:
            print(f"{path}: refused by the parser, read by fontTools")
            differences += 1
            continue
        mismatches = [(key, value, actual_value(record, key)) for key, value in facts.items()
                      if actual_value(record, key) != value]
        if mismatches:
            differences += 1
            for key, want, got in mismatches:
                print(f"{path}: {key}: fontTools {want!r}, parser {got!r}")
        else:
            agreed += 1
    print(f"files {len(files)}, agree {agreed}, differ {differences}")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
