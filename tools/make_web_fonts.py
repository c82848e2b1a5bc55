#!/usr/bin/python3
"""Writes the WOFF and WOFF2 fixtures of the parser tests with fontTools.

Each is made from a font whose sfnt form the tests also read (a committed
fixture or an installed Debian font), so the two parses can be compared.
Run with Debian's python3 (python3-fonttools, python3-brotli).
"""
import os
import sys

from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "tests", "fixtures", "generated")

SOURCES = {
    "web-cantarell": os.path.join(HERE, "..", "tests", "fixtures", "fonts", "Cantarell-Regular.otf"),
    "web-lydian": "/usr/share/fonts/truetype/noto/NotoSansLydian-Regular.ttf",
}


def main():
    for name, source in SOURCES.items():
        for flavor in ("woff", "woff2"):
            font = TTFont(source)
            font.flavor = flavor
            font.save(os.path.join(OUT, f"{name}.{flavor}"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
