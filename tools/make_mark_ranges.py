#!/usr/bin/python3
"""Writes catalog/details/MarkRanges.inc from Python's Unicode database.

The ranges of code points whose general category is a mark (Mn, Mc, Me), as
{first, last} pairs in code order, for the glyph browser's grouping. Debian's
python3 carries the Unicode version of Debian's Qt (14.0), so the table says
what QChar::isMark says. The output is committed:

    tools/make_mark_ranges.py
"""

import os
import unicodedata

MARKS = ("Mn", "Mc", "Me")


def main():
    ranges = []
    for code in range(0x110000):
        if unicodedata.category(chr(code)) not in MARKS:
            continue
        if ranges and ranges[-1][1] + 1 == code:
            ranges[-1][1] = code
        else:
            ranges.append([code, code])
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "catalog", "details", "MarkRanges.inc")
    with open(out, "w", encoding="utf-8") as f:
        f.write("// Written by tools/make_mark_ranges.py (Unicode %s): code points of general\n"
                % unicodedata.unidata_version)
        f.write("// category Mn, Mc or Me, as {first, last} ranges in code order.\n")
        for first, last in ranges:
            f.write("{0x%X, 0x%X},\n" % (first, last))
    print("%d ranges" % len(ranges))


if __name__ == "__main__":
    main()
