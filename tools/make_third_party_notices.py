#!/usr/bin/env python3
"""Writes QML/Views/ThirdPartyNoticesData.js: the notices of the components
this build links and ships, with the copyright lines of their Debian
copyright files. Run on the build machine after scripts/install-deps.sh:

    tools/make_third_party_notices.py > QML/Views/ThirdPartyNoticesData.js
    tools/make_third_party_notices.py --licenses licenses

The second form writes the licence texts the notices point to: LGPL-3 and
GPL-3 from /usr/share/common-licenses, FreeType's FTL from its Debian
copyright file, and the OFL shipped with Plus Jakarta Sans.
"""
import json
import os
import re
import sys

RULE_EQ = "=" * 80
RULE_DASH = "-" * 80
DOC = "/usr/share/doc"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (title, Debian package or None, licence statement, licence name in the
# copyright file to quote in full or None, fixed copyright lines or None)
COMPONENTS = [
    ("Qt 6 Framework", "libqt6core6",
     "Licensed under the GNU Lesser General Public License version 3 (LGPLv3).\n"
     "Kernova dynamically links the modules Qt6Core, Qt6Gui, Qt6Qml, Qt6Quick,\n"
     "Qt6QuickControls2, Qt6Svg, Qt6Network and Qt6Widgets as separate shared\n"
     "libraries. Under section 4 of the LGPLv3 you may replace or re-link them with\n"
     "modified versions, and reverse engineering is permitted only to debug such\n"
     "modifications. The Qt source code is available from https://download.qt.io\n"
     "and from Debian's archive. The LGPLv3 and GPLv3 texts are in the licenses\n"
     "directory (LGPL-3.txt, GPL-3.txt).", None, None),
    ("The FreeType Project", "libfreetype6",
     "Licensed under the FreeType Project License (FTL); a copy is in\n"
     "licenses/FTL.txt. Portions of this software are copyright (C) The FreeType\n"
     "Project (https://freetype.org). All rights reserved.", None, None),
    ("libpng", "libpng16-16",
     "Licensed under the PNG Reference Library License version 2.", "libpng-2.0", None),
    ("HarfBuzz Text Shaping Engine", "libharfbuzz0b",
     "Licensed under HarfBuzz's permissive \"Old MIT\" licence.", "MIT", None),
    ("GNU FriBidi", "libfribidi0",
     "Licensed under the GNU Lesser General Public License version 2.1 or later.", None, None),
    ("Fontconfig", "libfontconfig1", "Licensed under a permissive MIT-style licence.", None, None),
    ("SQLite", "libsqlite3-0",
     "SQLite is in the public domain. May you do good and not evil; may you find\n"
     "forgiveness for yourself and forgive others; may you share freely, never\n"
     "taking more than you give.", None, None),
    ("SQLiteCpp", "libsqlitecpp-dev", "Licensed under the MIT License.", "Expat", None),
    ("JSON for Modern C++ (nlohmann-json)", "nlohmann-json3-dev",
     "Licensed under the MIT License.", "Expat", None),
    ("zlib", "zlib1g", "Licensed under the zlib License.", "Zlib", None),
    ("Brotli", "libbrotli1", "Licensed under the MIT License.", "Expat", None),
    ("libarchive", "libarchive13", "Licensed under the 2-clause BSD License.", None, None),
    ("OpenSSL Toolkit (through Qt Network)", "libssl3",
     "Licensed under the Apache License 2.0. You may obtain a copy of the licence at\n"
     "https://www.apache.org/licenses/LICENSE-2.0", None, None),
    ("Plus Jakarta Sans Typeface", None,
     "Licensed under the SIL Open Font License 1.1; a copy is in\n"
     "licenses/OFL-1.1.txt.", None, ["Copyright 2020 The Plus Jakarta Sans Project Authors"]),
    ("Google Material Design Icons", None,
     "Licensed under the Apache License 2.0. You may obtain a copy of the licence at\n"
     "https://www.apache.org/licenses/LICENSE-2.0", None, ["Copyright Google LLC"]),
]


def copyright_paragraphs(package):
    path = os.path.join(DOC, package, "copyright")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return None
    return [p for p in re.split(r"\n\s*\n", text) if p.strip()]


def copyright_lines(paragraphs, limit=8):
    lines = []
    for p in paragraphs:
        m = re.search(r"^Copyright:(.*(?:\n[ \t].*)*)", p, re.M)
        if not m:
            continue
        for line in m.group(1).split("\n"):
            line = line.strip()
            if not line or line == ".":
                continue
            line = line if line.lower().startswith(("copyright", "(c)", "©")) else "Copyright " + line
            if line not in lines:
                lines.append(line)
        if len(lines) >= limit:
            break
    if not lines:
        for p in paragraphs:
            for line in p.split("\n"):
                line = line.strip()
                if line.lower().startswith("copyright") and line not in lines:
                    lines.append(line)
            if len(lines) >= limit:
                break
    return lines[:limit]


def licence_text(paragraphs, name):
    for p in paragraphs:
        m = re.match(r"License:\s*(\S+)\s*\n((?:[ \t].*\n?)+)", p)
        if m and m.group(1) == name:
            body = []
            for line in m.group(2).split("\n"):
                line = line[1:] if line.startswith(" ") else line
                body.append("" if line.strip() == "." else line.rstrip())
            return "\n".join(body).strip("\n")
    return None


def wrap(text, width=80):
    out, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            out.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
    if line:
        out.append(line)
    return "\n".join(out)


def main():
    parts = [RULE_EQ, "Kernova - Third-Party Software Notices".center(80).rstrip(), RULE_EQ, ""]
    parts.append(wrap(
        "Kernova incorporates, dynamically links or statically compiles the software "
        "components, libraries and typefaces listed below. This document records their "
        "attributions, copyright notices and licence terms."))
    for number, (title, package, statement, quoted, fixed) in enumerate(COMPONENTS, 1):
        parts += ["", RULE_DASH, "%d. %s" % (number, title), RULE_DASH, ""]
        paragraphs = copyright_paragraphs(package) if package else None
        if package and paragraphs is None:
            sys.exit("missing %s/%s/copyright: install the build dependencies first" % (DOC, package))
        lines = fixed if fixed else copyright_lines(paragraphs)
        parts += lines
        parts += ["", statement]
        if quoted and paragraphs:
            text = licence_text(paragraphs, quoted)
            if text:
                parts += ["", text]
    parts += ["", RULE_EQ]
    notices = "\n".join(parts) + "\n"
    sys.stdout.write(".pragma library\n\n// Written by tools/make_third_party_notices.py; do not edit by hand.\n")
    sys.stdout.write("var notices = " + json.dumps(notices, ensure_ascii=False) + "\n")


def write_licenses(folder):
    os.makedirs(folder, exist_ok=True)
    for name, source in (("LGPL-3.txt", "/usr/share/common-licenses/LGPL-3"),
                         ("GPL-3.txt", "/usr/share/common-licenses/GPL-3"),
                         ("OFL-1.1.txt", os.path.join(ROOT, "Assets", "Fonts", "OFL-PlusJakartaSans.txt"))):
        with open(source, encoding="utf-8") as f, open(os.path.join(folder, name), "w", encoding="utf-8") as out:
            out.write(f.read())
    ftl = licence_text(copyright_paragraphs("libfreetype6") or [], "FTL")
    if not ftl:
        sys.exit("the FreeType copyright file has no FTL text")
    with open(os.path.join(folder, "FTL.txt"), "w", encoding="utf-8") as out:
        out.write(ftl + "\n")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--licenses":
        write_licenses(sys.argv[2])
    else:
        main()
