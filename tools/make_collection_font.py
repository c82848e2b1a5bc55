#!/usr/bin/python3
"""Writes a small two-face TrueType collection for the parser tests.

DejaVu Sans and DejaVu Sans Mono Bold (committed fixtures) are cut down to
Basic Latin and stored as one .ttc, so tests can wrap a real collection (for
example as WOFF2) and compare each face with its source. Run with Debian's
python3 (python3-fonttools).
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

HERE = os.path.dirname(os.path.abspath(__file__))
FONTS = os.path.join(HERE, "..", "tests", "fixtures", "fonts")
OUT = os.path.join(HERE, "..", "tests", "fixtures", "generated", "latin-pair.ttc")

SOURCES = ("DejaVuSans.ttf", "DejaVuSansMono-Bold.ttf")


def latin_subset(path):
    font = TTFont(path)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.layout_features = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=range(0x20, 0x7F))
    subsetter.subset(font)
    return font


def main():
    collection = TTCollection()
    collection.fonts = [latin_subset(os.path.join(FONTS, name)) for name in SOURCES]
    collection.save(OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
