#!/usr/bin/env python3
"""Writes Data/emoji_universal_database.json, the emoji catalogue the glyph
browser groups colour-emoji fonts by.

Sources (Debian packages):
  unicode-data       /usr/share/unicode/emoji/emoji-test.txt
                     groups, subgroups, code point sequences, statuses, names
  unicode-cldr-core  /usr/share/unicode/cldr/common/annotations/en.xml and
                     annotationsDerived/en.xml: keywords and short names

Every sequence of emoji-test.txt is written with its status; the program
keeps the fully-qualified ones and the components.

Usage: tools/make_emoji_database.py [output]   (default Data/emoji_universal_database.json)
"""
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

EMOJI_TEST = "/usr/share/unicode/emoji/emoji-test.txt"
CLDR = "/usr/share/unicode/cldr/common"
ANNOTATIONS = [f"{CLDR}/annotations/en.xml", f"{CLDR}/annotationsDerived/en.xml"]

LINE = re.compile(r"^([0-9A-F ]+?)\s*;\s*([a-z-]+)\s*#\s*(\S+)\s+E(\d+\.\d+)\s+(.*)$")


def read_annotations():
    keywords, short_names = {}, {}
    for path in ANNOTATIONS:
        root = ET.parse(path).getroot()
        for a in root.iter("annotation"):
            cp = a.get("cp")
            text = (a.text or "").strip()
            if not cp or not text:
                continue
            if a.get("type") == "tts":
                short_names.setdefault(cp, text)
            else:
                words = [w.strip() for w in text.split("|") if w.strip()]
                keywords.setdefault(cp, words)
    return keywords, short_names


def lookup(table, emoji):
    # CLDR keys its annotations without the emoji presentation selector.
    return table.get(emoji) or table.get(emoji.replace("\ufe0f", ""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "Data", "emoji_universal_database.json")
    keywords, short_names = read_annotations()
    version = ""
    group = subgroup = ""
    items = []
    with open(EMOJI_TEST, encoding="utf-8") as f:
        for raw in f:
            line = raw.rstrip("\n")
            if line.startswith("# Version:"):
                version = line.split(":", 1)[1].strip()
            elif line.startswith("# group:"):
                group = line.split(":", 1)[1].strip()
            elif line.startswith("# subgroup:"):
                subgroup = line.split(":", 1)[1].strip()
            elif line and not line.startswith("#"):
                m = LINE.match(line)
                if not m:
                    raise SystemExit(f"unexpected line: {line}")
                sequence, status, emoji, since, name = m.groups()
                codes = sequence.split()
                items.append({
                    "emoji": emoji,
                    "sequence": " ".join(codes),
                    "unicode": " ".join("U+" + c for c in codes),
                    "name": name.strip(),
                    "cldr_short_name": lookup(short_names, emoji) or "",
                    "category": group,
                    "subcategory": subgroup,
                    "status": status,
                    "emoji_version": since,
                    "keywords": lookup(keywords, emoji) or [],
                })
    groups = sorted({i["category"] for i in items})
    document = {
        "metadata": {
            "database": "Universal Emoji Database",
            "unicode_emoji_version": version,
            "sources": ["unicode-data emoji-test.txt", "unicode-cldr-core annotations (en)"],
            "item_count": len(items),
            "group_count": len(groups),
        },
        "items": items,
    }
    with open(out, "w", encoding="utf-8") as f:
        f.write("{\n\"metadata\": " + json.dumps(document["metadata"], ensure_ascii=False) + ",\n\"items\": [\n")
        f.write(",\n".join(json.dumps(i, ensure_ascii=False, separators=(",", ":")) for i in items))
        f.write("\n]\n}\n")
    print(f"{out}: {len(items)} items in {len(groups)} groups (emoji {version})")


if __name__ == "__main__":
    main()
