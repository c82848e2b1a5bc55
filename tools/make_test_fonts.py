#!/usr/bin/python3
"""Writes the small special and faulty fonts under tests/fixtures/generated/.

The output is committed; tests never run this script. It needs fontTools
(Debian: python3-fonttools). Run it from anywhere:

    tools/make_test_fonts.py [output-folder]
"""

import io
import os
import struct
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTCollection, TTFont, newTable

UPM = 1000
LETTERS = [chr(c) for c in range(ord("A"), ord("Z") + 1)] + [chr(c) for c in range(ord("a"), ord("z") + 1)]


def box_glyph(x0=100, y0=0, x1=500, y1=700):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def empty_glyph():
    return TTGlyphPen(None).glyph()


def build_ttf(family, style="Regular", extra_glyphs=(), ps_name=None, licence=None, weight=400):
    """A small TrueType font mapping A-Z and a-z to box glyphs."""
    glyph_order = [".notdef", "space"] + LETTERS + list(extra_glyphs)
    fb = FontBuilder(UPM, isTTF=True)
    fb.setupGlyphOrder(glyph_order)
    fb.setupCharacterMap({0x20: "space", **{ord(c): c for c in LETTERS}})
    glyphs = {name: box_glyph() for name in glyph_order}
    glyphs["space"] = empty_glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (600, 100) for name in glyph_order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    names = {
        "familyName": family,
        "styleName": style,
        "uniqueFontIdentifier": f"Kernova:{family}-{style}",
        "fullName": f"{family} {style}",
        "psName": ps_name or f"{family.replace(' ', '')}-{style.replace(' ', '')}",
        "version": "Version 1.000",
        "copyright": "Made for the Kernova test suite; dedicated to the public domain (CC0 1.0).",
    }
    if licence:
        names["licenseDescription"] = licence
    fb.setupNameTable(names)
    fb.setupOS2(usWeightClass=weight, sTypoAscender=800, sTypoDescender=-200, usWinAscent=800,
                usWinDescent=200, sxHeight=500, sCapHeight=700, ulUnicodeRange1=0b11)
    fb.setupPost()
    return fb


def save(fb_or_font, path):
    font = fb_or_font.font if isinstance(fb_or_font, FontBuilder) else fb_or_font
    font.save(path)


def table_bytes(fb):
    """The compiled tables of a built font as {tag: bytes}, in directory order."""
    buf = io.BytesIO()
    fb.font.save(buf)
    font = TTFont(io.BytesIO(buf.getvalue()))
    return {tag: font.reader[tag] for tag in sorted(font.reader.keys())}


def raw_sfnt(tables, version=b"\x00\x01\x00\x00", overrides=None, cut=None):
    """Lays out an sfnt file by hand so that faulty directories can be written.

    tables: list of (tag, bytes) in directory order. overrides: {tag: (offset, length)}
    replacing a record's values. cut: truncate the file to this many bytes.
    """
    overrides = overrides or {}
    count = len(tables)
    header = version + struct.pack(">HHHH", count, 0, 0, 0)
    data_start = 12 + 16 * count
    body = b""
    records = b""
    for tag, data in tables:
        offset = data_start + len(body)
        length = len(data)
        if tag in overrides:
            offset, length = overrides[tag]
        records += tag.encode("latin-1") + struct.pack(">III", 0, offset, length)
        body += data + b"\0" * (-len(data) % 4)
    out = header + records + body
    return out[:cut] if cut is not None else out


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def make_colr(out):
    # Colour COLR: the base glyph A is drawn from two layers in two palette entries.
    fb = build_ttf("Kernova Colour", extra_glyphs=["A.layer0", "A.layer1"])
    fb.setupCOLR({"A": [("A.layer0", 0), ("A.layer1", 1)]}, version=0)
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
    save(fb, os.path.join(out, "colr-cpal.ttf"))

    # Monochrome COLR: every base glyph is one layer in entry 0 or the text colour.
    fb = build_ttf("Kernova Mono Colr", extra_glyphs=["A.layer0", "B.layer0"])
    fb.setupCOLR({"A": [("A.layer0", 0)], "B": [("B.layer0", 0xFFFF)]}, version=0)
    fb.setupCPAL([[(0.0, 0.0, 0.0, 1.0)]])
    save(fb, os.path.join(out, "colr-mono.ttf"))


SVG_DOC = ('<svg xmlns="http://www.w3.org/2000/svg" id="glyph{gid}">'
           '<rect x="100" y="-700" width="400" height="700" fill="#c03"/></svg>')


def svg_table(first_gid, last_gid):
    table = newTable("SVG ")
    table.docList = [(SVG_DOC.format(gid=g), g, g) for g in range(first_gid, last_gid + 1)]
    return table


def make_svg(out):
    fb = build_ttf("Kernova SVG")
    fb.font["SVG "] = svg_table(2, 4)
    save(fb, os.path.join(out, "svg.ttf"))

    # The same tables without maxp: the glyph count comes from the SVG document list.
    tables = table_bytes(fb)
    del tables["maxp"]
    write(os.path.join(out, "svg-no-maxp.ttf"), raw_sfnt(list(tables.items())))


def cbdt_tables():
    # Version 3.0 headers with no strikes: the smallest well-formed colour bitmap pair.
    return {"CBDT": struct.pack(">HH", 3, 0), "CBLC": struct.pack(">HHI", 3, 0, 0)}


def make_bitmap(out):
    tables = table_bytes(build_ttf("Kernova CBDT"))
    tables.update(cbdt_tables())
    write(os.path.join(out, "cbdt.ttf"), raw_sfnt(sorted(tables.items())))

    fb = build_ttf("Kernova Sbix")
    from fontTools.ttLib.tables._s_b_i_x import table__s_b_i_x
    from fontTools.ttLib.tables.sbixGlyph import Glyph
    from fontTools.ttLib.tables.sbixStrike import Strike
    sbix = table__s_b_i_x()
    strike = Strike(ppem=20, resolution=72)
    png = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                        "1f15c4890000000d49444154789c63f8cfc0f01f0005000201a3d3e0b6"
                        "0000000049454e44ae426082")
    strike.glyphs["A"] = Glyph(glyphName="A", graphicType="png ", imageData=png)
    sbix.strikes[20] = strike
    fb.font["sbix"] = sbix
    save(fb, os.path.join(out, "sbix.ttf"))

    # CBDT, COLR (colour), CPAL and SVG in one directory, in that order.
    fb = build_ttf("Kernova All Colour", extra_glyphs=["A.layer0", "A.layer1"])
    fb.setupCOLR({"A": [("A.layer0", 0), ("A.layer1", 1)]}, version=0)
    fb.setupCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)]])
    fb.font["SVG "] = svg_table(2, 2)
    tables = table_bytes(fb)
    tables.update(cbdt_tables())
    write(os.path.join(out, "colour-all.ttf"), raw_sfnt(sorted(tables.items())))


def make_variable(out):
    fb = build_ttf("Kernova Variable", ps_name="KernovaVariable-Regular")
    fb.setupFvar(
        axes=[("wght", 100, 400, 900, "Weight"), ("wdth", 75, 100, 125, "Width")],
        instances=[
            {"location": {"wght": 100, "wdth": 100}, "stylename": "Thin",
             "postscriptfontname": "KernovaVariable-Thin"},
            {"location": {"wght": 400, "wdth": 100}, "stylename": "Regular",
             "postscriptfontname": "KernovaVariable-Regular"},
            {"location": {"wght": 700, "wdth": 100}, "stylename": "Bold",
             "postscriptfontname": "KernovaVariable-Bold"},
            {"location": {"wght": 700, "wdth": 75}, "stylename": "Condensed Bold",
             "postscriptfontname": "KernovaVariable-CondensedBold"},
        ],
    )
    fb.setupGvar({})
    fb.setupStat([
        {"tag": "wght", "name": "Weight",
         "values": [{"value": 100, "name": "Thin"}, {"value": 400, "name": "Regular", "flags": 0x2},
                    {"value": 700, "name": "Bold"}]},
        {"tag": "wdth", "name": "Width",
         "values": [{"value": 75, "name": "Condensed"}, {"value": 100, "name": "Normal", "flags": 0x2}]},
    ])
    save(fb, os.path.join(out, "variable.ttf"))


def make_collection(out):
    one = build_ttf("Kernova Collection One")
    two = build_ttf("Kernova Collection Two", style="Bold", weight=700)
    fonts = []
    for fb in (one, two):
        buf = io.BytesIO()
        fb.font.save(buf)
        fonts.append(TTFont(io.BytesIO(buf.getvalue())))
    collection = TTCollection()
    collection.fonts = fonts
    collection.save(os.path.join(out, "collection.ttc"))


def make_faulty(out):
    base = table_bytes(build_ttf("Kernova Faulty"))

    # The name table comes last and the file ends halfway through it.
    order = [t for t in base if t != "name"] + ["name"]
    full = raw_sfnt([(t, base[t]) for t in order])
    cut = len(full) - len(base["name"]) // 2 - (-len(base["name"]) % 4)
    write(os.path.join(out, "truncated-name.ttf"), full[:cut])

    # cmap and OS/2 records claim more bytes than the file holds; post is cut short.
    order = [t for t in base if t != "post"] + ["post"]
    layout = raw_sfnt([(t, base[t]) for t in order])
    size = len(layout) - 8
    offsets = {}
    pos = 12 + 16 * len(order)
    for t in order:
        offsets[t] = pos
        pos += len(base[t]) + (-len(base[t]) % 4)
    overrides = {t: (offsets[t], size - offsets[t] + 4) for t in ("cmap", "OS/2")}
    write(os.path.join(out, "truncated-tables.ttf"),
          raw_sfnt([(t, base[t]) for t in order], overrides=overrides, cut=size))

    # maxp says no glyphs, and the only glyph table's record points past the end of the file.
    tables = dict(base)
    tables["maxp"] = tables["maxp"][:4] + b"\0\0" + tables["maxp"][6:]
    order = sorted(tables)
    layout = raw_sfnt([(t, tables[t]) for t in order])
    write(os.path.join(out, "table-past-end.ttf"),
          raw_sfnt([(t, tables[t]) for t in order], overrides={"glyf": (len(layout) + 64, 16)}))

    # No glyphs and no glyph table at all.
    tables = {t: d for t, d in tables.items() if t not in ("glyf", "loca")}
    write(os.path.join(out, "zero-glyphs.ttf"), raw_sfnt(sorted(tables.items())))

    # 200 tables are still read; 201 are refused. The padding tables are tiny and unnamed.
    for count in (200, 201):
        filler = [(f"z{i:03d}", b"\0\0\0\0") for i in range(count - len(base))]
        write(os.path.join(out, f"tables-{count}.ttf"), raw_sfnt(sorted(base.items()) + filler))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "fixtures", "generated")
    os.makedirs(out, exist_ok=True)
    make_colr(out)
    make_svg(out)
    make_bitmap(out)
    make_variable(out)
    make_collection(out)
    make_faulty(out)
    for name in sorted(os.listdir(out)):
        print(f"{os.path.getsize(os.path.join(out, name)):8d}  {name}")


if __name__ == "__main__":
    main()
