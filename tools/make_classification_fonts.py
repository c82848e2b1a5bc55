#!/usr/bin/python3
"""Writes the fonts the classification sample sheet's tests draw, under tests/fixtures/generated/.

The output is committed; tests never run this script. It needs fontTools
(Debian: python3-fonttools) and reuses the builders of make_test_fonts.py:

    tools/make_classification_fonts.py [output-folder]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fontTools.fontBuilder import FontBuilder  # noqa: E402
from fontTools.ttLib import newTable  # noqa: E402
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4  # noqa: E402

from make_test_fonts import box_glyph, empty_glyph, save  # noqa: E402


def build(family, upm, glyphs, cmap, advances=None, symbol=False):
    """A TrueType font of box glyphs: glyphs is [(name, box or None)], cmap {code: name}."""
    order = [".notdef"] + [name for name, _ in glyphs]
    fb = FontBuilder(upm, isTTF=True)
    fb.setupGlyphOrder(order)
    if symbol:
        fb.setupCharacterMap({})
        table = cmap_format_4(4)
        table.platformID, table.platEncID, table.language = 3, 0, 0
        table.cmap = dict(cmap)
        fb.font["cmap"].tables = [table]
    else:
        fb.setupCharacterMap(cmap)
    outlines = {".notdef": empty_glyph()}
    for name, box in glyphs:
        outlines[name] = box_glyph(*box) if box else empty_glyph()
    fb.setupGlyf(outlines)
    metrics = {}
    for name in order:
        glyph = fb.font["glyf"][name]
        glyph.recalcBounds(fb.font["glyf"])
        advance = (advances or {}).get(name, upm * 6 // 10)
        metrics[name] = (advance, getattr(glyph, "xMin", 0))
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=upm * 8 // 10, descent=-upm * 2 // 10)
    fb.setupNameTable({
        "familyName": family,
        "styleName": "Regular",
        "uniqueFontIdentifier": f"Kernova:{family}",
        "fullName": f"{family} Regular",
        "psName": family.replace(" ", "") + "-Regular",
        "version": "Version 1.000",
        "copyright": "Made for the Kernova test suite; dedicated to the public domain (CC0 1.0).",
    })
    fb.setupOS2(sTypoAscender=upm * 8 // 10, sTypoDescender=-upm * 2 // 10, usWinAscent=upm * 8 // 10,
                usWinDescent=upm * 2 // 10)
    fb.setupPost()
    return fb


def capital_box(i):
    # Each capital its own size: widths 1.52 pixels apart at 38 pixels, two heights.
    return (100, 0, 100 + 200 + 40 * (i % 13), 400 + 300 * (i // 13))


def make_capitals_only(out):
    letters = [chr(ord("A") + i) for i in range(26)]
    glyphs = [(c, capital_box(i)) for i, c in enumerate(letters)]
    fb = build("Kernova Capitals", 1000, glyphs, {ord(c): c for c in letters})
    save(fb, os.path.join(out, "capitals-only.ttf"))


def make_only_e(out):
    fb = build("Kernova Only E", 1000, [("e", (100, 0, 500, 500)), ("x", (100, 0, 500, 500))],
               {ord("e"): "e", ord("x"): "x"})
    save(fb, os.path.join(out, "only-e.ttf"))


def make_tall_glyphs(out):
    # 1900 units per em: 50 units are one pixel at 38 pixels. Column 0 of the
    # sheet holds R (120 pixels tall), i (15 wide) and S (222 wide, 70 at 12
    # pixels); z, in the last cell, is 200 tall. The other letters are
    # ordinary boxes.
    special = {
        "R": (0, 0, 500, 6000),
        "i": (0, 0, 750, 1500),
        "S": (0, 0, 11083, 500),
        "z": (0, 0, 500, 10000),
    }
    letters = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [chr(c) for c in range(ord("a"), ord("z") + 1)]
    glyphs = [(c, special.get(c, (0, 0, 1000, 1400))) for c in letters]
    fb = build("Kernova Tall Glyphs", 1900, glyphs, {ord(c): c for c in letters})
    save(fb, os.path.join(out, "tall-glyphs.ttf"))


def make_without_w(out):
    letters = [chr(c) for c in range(ord("a"), ord("z") + 1) if c != ord("w")] + ["A"]
    glyphs = [(c, (100, 0, 500, 500)) for c in letters]
    fb = build("Kernova Without W", 1000, glyphs, {ord(c): c for c in letters})
    save(fb, os.path.join(out, "without-w.ttf"))


def make_symbol(out):
    # Only a Microsoft symbol map (codes U+F020 up), no Latin letters in it.
    # Glyph 1 is empty; the others are boxes 100 + 20·k units wide, so each
    # shows which glyph it is.
    glyphs = [("space", None)] + [(f"sym{k}", (50, 0, 150 + 20 * k, 600)) for k in range(2, 12)]
    cmap = {0xF020: "space"}
    cmap.update({0xF021 + k: f"sym{k}" for k in range(2, 12)})
    fb = build("Kernova Symbol", 1000, glyphs, cmap, symbol=True)
    save(fb, os.path.join(out, "symbol-map.ttf"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "fixtures", "generated")
    os.makedirs(out, exist_ok=True)
    make_capitals_only(out)
    make_only_e(out)
    make_tall_glyphs(out)
    make_without_w(out)
    make_symbol(out)


if __name__ == "__main__":
    main()
