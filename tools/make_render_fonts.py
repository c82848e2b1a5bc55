#!/usr/bin/python3
"""Writes the fonts the specimen renderer's tests draw, under tests/fixtures/generated/.

The output is committed; tests never run this script. It needs fontTools
(Debian: python3-fonttools) and reuses the builders of make_test_fonts.py:

    tools/make_render_fonts.py [output-folder]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from fontTools.colorLib.builder import buildCOLR  # noqa: E402
from fontTools.ttLib import newTable  # noqa: E402
from fontTools.ttLib.tables import otTables as ot  # noqa: E402

from make_test_fonts import box_glyph, build_ttf, empty_glyph, save  # noqa: E402

# Where the SVG fixture's <image> points; the test puts a red picture there and
# checks that it never shows up in the specimen.
IMAGE_PROBE_PATH = "/tmp/kernova-render-image-probe.png"


def set_glyph(fb, name, glyph, advance):
    # The left side bearing must match the outline: TrueType places the
    # outline so that its left edge lies at the bearing.
    glyph.recalcBounds(fb.font["glyf"])
    fb.font["glyf"][name] = glyph
    fb.font["hmtx"][name] = (advance, glyph.xMin)


def make_colr_v0(out):
    # A: a red left half and a blue right half, each its own layer.
    fb = build_ttf("Kernova Two Layers", extra_glyphs=["A.left", "A.right"])
    set_glyph(fb, "A.left", box_glyph(100, 0, 300, 700), 600)
    set_glyph(fb, "A.right", box_glyph(300, 0, 500, 700), 600)
    fb.setupCOLR({"A": [("A.left", 0), ("A.right", 1)]}, version=0)
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
    save(fb, os.path.join(out, "colr-v0-halves.ttf"))


def gradient_paint(x0, x1):
    return {
        "Format": ot.PaintFormat.PaintLinearGradient,
        "ColorLine": {"ColorStop": [(0.0, 0), (1.0, 1)]},
        "x0": x0, "y0": 0, "x1": x1, "y1": 0, "x2": x0, "y2": 100,
    }


def make_colr_v1(out):
    # A: one box from x=0 to x=1000 filled with a red-to-blue linear gradient.
    fb = build_ttf("Kernova Gradient", extra_glyphs=["A.box"])
    set_glyph(fb, "A.box", box_glyph(0, 0, 1000, 700), 1000)
    fb.font["hmtx"]["A"] = (1000, 100)
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
    fb.font["COLR"] = buildCOLR({
        "A": {"Format": ot.PaintFormat.PaintGlyph, "Paint": gradient_paint(0, 1000), "Glyph": "A.box"},
    })
    save(fb, os.path.join(out, "colrv1-gradient.ttf"))

    # Hostile: B paints itself through PaintColrGlyph, C nests transforms deeply.
    fb = build_ttf("Kernova Paint Loop", extra_glyphs=["A.box"])
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
    deep = {"Format": ot.PaintFormat.PaintGlyph, "Paint": {"Format": ot.PaintFormat.PaintSolid,
                                                            "PaletteIndex": 0, "Alpha": 1.0},
            "Glyph": "A.box"}
    for _ in range(200):
        deep = {"Format": ot.PaintFormat.PaintTranslate, "Paint": deep, "dx": 1, "dy": 0}
    fb.font["COLR"] = buildCOLR({
        "A": {"Format": ot.PaintFormat.PaintColrGlyph, "Glyph": "B"},
        "B": {"Format": ot.PaintFormat.PaintColrGlyph, "Glyph": "A"},
        "C": deep,
    })
    save(fb, os.path.join(out, "colrv1-loop.ttf"))


def sweep_paint(extend):
    # Red at 0 degrees to blue at 90 degrees around the box's centre.
    return {
        "Format": ot.PaintFormat.PaintSweepGradient,
        "ColorLine": {"Extend": extend, "ColorStop": [(0.0, 0), (1.0, 1)]},
        "centerX": 500, "centerY": 500, "startAngle": 0.0, "endAngle": 90.0,
    }


def make_colr_v1_kinds(out):
    # One square box glyph painted four ways: A, B and C a sweep gradient
    # from 0 to 90 degrees with the pad, repeat and reflect extend modes; D a
    # blue source composed with the hue mode over a red backdrop.
    fb = build_ttf("Kernova Paint Kinds", extra_glyphs=["A.box"])
    set_glyph(fb, "A.box", box_glyph(0, 0, 1000, 1000), 1000)
    for name in "ABCD":
        fb.font["hmtx"][name] = (1000, 0)
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])

    def solid(index):
        return {"Format": ot.PaintFormat.PaintSolid, "PaletteIndex": index, "Alpha": 1.0}

    fb.font["COLR"] = buildCOLR({
        "A": {"Format": ot.PaintFormat.PaintGlyph, "Paint": sweep_paint("pad"), "Glyph": "A.box"},
        "B": {"Format": ot.PaintFormat.PaintGlyph, "Paint": sweep_paint("repeat"), "Glyph": "A.box"},
        "C": {"Format": ot.PaintFormat.PaintGlyph, "Paint": sweep_paint("reflect"), "Glyph": "A.box"},
        "D": {"Format": ot.PaintFormat.PaintGlyph, "Glyph": "A.box", "Paint": {
            "Format": ot.PaintFormat.PaintComposite, "CompositeMode": "hsl_hue",
            "SourcePaint": solid(1), "BackdropPaint": solid(0)}},
    })
    save(fb, os.path.join(out, "colrv1-paint-kinds.ttf"))


SVG_IMAGE_DOC = (
    '<?xml version="1.0"?>'
    '<!DOCTYPE svg [<!ENTITY big "xxxxxxxxxxxxxxxx">]>'
    '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">'
    '<g id="glyph{gid}">'
    '<rect x="100" y="-700" width="400" height="700" fill="#00a000"/>'
    '<image x="0" y="-700" width="600" height="700" xlink:href="file://' + IMAGE_PROBE_PATH + '"/>'
    '<image x="0" y="-700" width="600" height="700" href="' + IMAGE_PROBE_PATH + '"/>'
    '</g></svg>')


def make_svg_external(out):
    fb = build_ttf("Kernova SVG Image")
    order = fb.font.getGlyphOrder()
    gid = order.index("A")
    table = newTable("SVG ")
    table.docList = [(SVG_IMAGE_DOC.format(gid=gid), gid, gid)]
    fb.font["SVG "] = table
    save(fb, os.path.join(out, "svg-external-image.ttf"))


def make_svg_compressed(out):
    # A: a green box in a gzip-compressed SVG document; its outline is a
    # plain (black) box, so the drawing tells which one was used.
    fb = build_ttf("Kernova SVG Gzip")
    gid = fb.font.getGlyphOrder().index("A")
    table = newTable("SVG ")
    table.docList = [('<svg xmlns="http://www.w3.org/2000/svg"><g id="glyph%d">'
                      '<rect x="100" y="-700" width="400" height="700" fill="#00a000"/></g></svg>' % gid, gid, gid)]
    table.compressed = True
    fb.font["SVG "] = table
    save(fb, os.path.join(out, "svg-gzip.ttf"))


def make_grad_axis(out):
    fb = build_ttf("Kernova Grade", ps_name="KernovaGrade-Regular")
    fb.setupFvar(axes=[("wght", 100, 400, 900, "Weight"), ("GRAD", -200, 0, 150, "Grade")], instances=[])
    fb.setupGvar({})
    save(fb, os.path.join(out, "grad-axis.ttf"))


def make_arabic_letter(out):
    # U+0628 BEH mapped, none of its presentation forms; no comma either.
    fb = build_ttf("Kernova Beh", extra_glyphs=["beh"])
    cmap = {0x20: "space", 0x0628: "beh"}
    cmap.update({ord(c): c for c in fb.font.getGlyphOrder() if len(c) == 1})
    fb.setupCharacterMap(cmap)
    save(fb, os.path.join(out, "arabic-beh.ttf"))


def make_huge_glyph(out):
    # 16 units per em and A drawn 30000 units wide: tens of thousands of
    # pixels at any usual size, which no renderer may try to allocate.
    fb = build_ttf("Kernova Huge Glyph")
    fb.font["head"].unitsPerEm = 16
    set_glyph(fb, "A", box_glyph(0, 0, 30000, 30000), 600)
    save(fb, os.path.join(out, "huge-glyph.ttf"))


def make_weight_ring(out):
    # "Kernova Weight Ring": A is a square ring whose counter shrinks along
    # 'wght' (400 default, 900 heaviest), so heavier instances draw more ink
    # even once the glyph is scaled to a fixed size.
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib.tables.TupleVariation import TupleVariation

    fb = build_ttf("Kernova Weight Ring", ps_name="KernovaWeightRing-Regular")
    pen = TTGlyphPen(None)
    for contour in ([(100, 0), (100, 700), (700, 700), (700, 0)],
                    [(200, 100), (600, 100), (600, 600), (200, 600)]):
        pen.moveTo(contour[0])
        for point in contour[1:]:
            pen.lineTo(point)
        pen.closePath()
    set_glyph(fb, "A", pen.glyph(), 800)
    fb.setupFvar(axes=[("wght", 100, 400, 900, "Weight")], instances=[])
    deltas = [(0, 0)] * 4 + [(100, 100), (-100, 100), (-100, -100), (100, -100)] + [(0, 0)] * 4
    fb.setupGvar({"A": [TupleVariation({"wght": (0.0, 1.0, 1.0)}, deltas)]})
    save(fb, os.path.join(out, "weight-ring.ttf"))


def make_pixel_boxes(out):
    # "Kernova Pixel Boxes": 64 units per em, so at a 64-pixel em one unit is
    # one pixel. A is a 10 by 40 box; W a 200 by 40 box and T a 30 by 150 box,
    # both beyond a 96-pixel drawing area around the origin.
    fb = build_ttf("Kernova Pixel Boxes")
    fb.font["head"].unitsPerEm = 64
    set_glyph(fb, "A", box_glyph(0, 0, 10, 40), 20)
    set_glyph(fb, "W", box_glyph(0, 0, 200, 40), 210)
    set_glyph(fb, "T", box_glyph(0, -40, 30, 110), 40)
    save(fb, os.path.join(out, "pixel-boxes.ttf"))


def make_no_index_characters(out):
    # "Kernova Star": a symbol font that maps none of A-Z, a-z and 0-9, only
    # U+2605 (a box standing in for a star).
    fb = build_ttf("Kernova Star")
    fb.setupCharacterMap({0x20: "space", 0x2605: "A"})
    save(fb, os.path.join(out, "no-latin.ttf"))


def make_private_use_only(out):
    # "Kernova Private Use": like a font of mathematical variants or icons,
    # it maps the space and sixteen private-use characters (U+E000-U+E00F, to
    # the boxes of A-P) and nothing of any script.
    fb = build_ttf("Kernova Private Use")
    cmap = {0x20: "space"}
    cmap.update({0xE000 + i: chr(ord("A") + i) for i in range(16)})
    fb.setupCharacterMap(cmap)
    save(fb, os.path.join(out, "private-use-only.ttf"))


def make_blank_letters_icons(out):
    # "Kernova Blank Letters": like an icon font that maps a few Latin
    # characters (Æ, Ø, ©) to empty glyphs, it draws only its sixteen
    # private-use characters (U+E000-U+E00F, the boxes of A-P).
    fb = build_ttf("Kernova Blank Letters", extra_glyphs=["blank"])
    fb.font["glyf"]["blank"] = empty_glyph()
    cmap = {0x20: "space", 0xC6: "blank", 0xD8: "blank", 0xA9: "blank"}
    cmap.update({0xE000 + i: chr(ord("A") + i) for i in range(16)})
    fb.setupCharacterMap(cmap)
    save(fb, os.path.join(out, "blank-letters-icons.ttf"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "fixtures", "generated")
    os.makedirs(out, exist_ok=True)
    make_colr_v0(out)
    make_colr_v1(out)
    make_colr_v1_kinds(out)
    make_svg_external(out)
    make_svg_compressed(out)
    make_grad_axis(out)
    make_arabic_letter(out)
    make_huge_glyph(out)
    make_weight_ring(out)
    make_pixel_boxes(out)
    make_no_index_characters(out)
    make_private_use_only(out)
    make_blank_letters_icons(out)


if __name__ == "__main__":
    main()
