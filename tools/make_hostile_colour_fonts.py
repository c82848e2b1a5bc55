#!/usr/bin/python3
"""Writes fonts whose colour tables are damaged, under tests/fixtures/generated/.

Each one is a committed fixture font with one colour table replaced by bytes
that claim huge counts or offsets: the renderers must draw them (or refuse
them) without reading outside the file. They also seed the rendering fuzz
target. The output is committed; tests never run this script. Plain Python,
no fontTools:

    tools/make_hostile_colour_fonts.py [output-folder]
"""

import os
import struct
import sys

HUGE = 0xFFFFFFF0


def read_tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    tables = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = data[offset:offset + length]
    return data[:4], tables


def checksum(table):
    padded = table + b"\0" * (-len(table) % 4)
    return sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF


def write_font(version, tables):
    tags = sorted(tables)
    count = len(tags)
    power = 1
    while power * 2 <= count:
        power *= 2
    header = version + struct.pack(">HHHH", count, power * 16, power.bit_length() - 1, count * 16 - power * 16)
    directory = b""
    body = b""
    offset = 12 + 16 * count
    for tag in tags:
        table = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(table), offset + len(body), len(table))
        body += table + b"\0" * (-len(table) % 4)
    return header + directory + body


def svg_table(records, documents=b"", list_offset=10):
    # records: (first glyph, last glyph, document offset, document length)
    index = struct.pack(">H", len(records)) + b"".join(struct.pack(">HHII", *r) for r in records)
    return struct.pack(">HIHH", 0, list_offset, 0, 0) + index + documents


DOC = b'<svg xmlns="http://www.w3.org/2000/svg"><g id="glyph%d"><rect width="500" height="500"/></g></svg>'


def hostile_tables():
    doc2, doc3 = DOC % 2, DOC % 3
    # Document offsets count from the start of the document list.
    first = 2 + 12 * 2
    return {
        # The crash: offset and length that wrap a 32-bit sum.
        "svg-huge-document.ttf": ("svg.ttf", b"SVG ", svg_table([(2, 2, HUGE, HUGE)], doc2)),
        # A document that ends past the table.
        "svg-document-past-end.ttf": ("svg.ttf", b"SVG ", svg_table([(2, 2, 14, 4096)], doc2)),
        # Overlapping and unordered glyph ranges.
        "svg-overlapping-ranges.ttf": ("svg.ttf", b"SVG ", svg_table(
            [(3, 3, first, len(doc3)), (2, 4, first + len(doc3), len(doc2))], doc3 + doc2)),
        # A record count far beyond the table, and a list offset past it.
        "svg-huge-count.ttf": ("svg.ttf", b"SVG ", svg_table([(2, 2, 14, len(doc2))], doc2)[:10]
                               + struct.pack(">H", 0xFFFF) + b"\0" * 12),
        "svg-list-past-end.ttf": ("svg.ttf", b"SVG ", svg_table([(2, 2, 14, len(doc2))], doc2, list_offset=HUGE)),
        # COLR version 0 with huge record counts and offsets.
        "colr-huge-counts.ttf": ("colr-cpal.ttf", b"COLR", struct.pack(">HHIIH", 0, 0xFFFF, HUGE, HUGE, 0xFFFF)),
        # COLR version 1 whose list offsets point far outside.
        "colrv1-huge-offsets.ttf": ("colrv1-gradient.ttf", b"COLR", struct.pack(">HHIIHIIIII", 1, 0, 0, 0, 0,
                                                                                HUGE, HUGE, HUGE, HUGE, HUGE)),
        # CPAL with huge palette and colour counts.
        "cpal-huge-counts.ttf": ("colr-cpal.ttf", b"CPAL", struct.pack(">HHHHIH", 0, 0xFFFF, 0xFFFF, 0xFFFF, HUGE, 0)),
        # CBLC with a huge size count and one strike whose index lies far outside.
        "cblc-huge-strikes.ttf": ("cbdt.ttf", b"CBLC", struct.pack(">HHI", 3, 0, 0xFFFF)
                                  + struct.pack(">IIII", HUGE, HUGE, 0xFFFFFF, 0) + b"\0" * 24
                                  + struct.pack(">HHBBBb", 0, 0xFFFF, 16, 16, 32, 1)),
    }


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "generated")
    out = sys.argv[1] if len(sys.argv) > 1 else root
    for name, (base, tag, table) in hostile_tables().items():
        with open(os.path.join(root, base), "rb") as f:
            version, tables = read_tables(f.read())
        tables[tag] = table
        with open(os.path.join(out, name), "wb") as f:
            f.write(write_font(version, tables))


if __name__ == "__main__":
    main()
