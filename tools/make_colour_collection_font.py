#!/usr/bin/python3
"""Writes a two-face collection whose second face is a colour font.

Face 0 is the plain "Kernova Collection One" face of collection.ttc and
face 1 the COLR/CPAL font colr-cpal.ttf (both committed fixtures), so tests
can draw a colour face that is not the first of its file. Run with
Debian's python3 (python3-fonttools).
"""
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATED = os.path.join(HERE, "..", "tests", "fixtures", "generated")
OUT = os.path.join(GENERATED, "colour-second-face.ttc")


def main():
    collection = TTCollection()
    collection.fonts = [
        TTFont(os.path.join(GENERATED, "collection.ttc"), fontNumber=0),
        TTFont(os.path.join(GENERATED, "colr-cpal.ttf")),
    ]
    collection.save(OUT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
