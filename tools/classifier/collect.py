#!/usr/bin/python3
"""Collects the training sheets: the font files of the packages in
packages.txt (face 0 of each, identical files once), drawn by the program
itself (kernova --classification-sheets) so that training sees exactly what
a classification pass sees.

usage: collect.py <kernova program> <out folder> [<folder of .deb files>]
With a folder of the packages' .deb files (apt-get download), the fonts are
read from them unpacked under <out>/root, so nothing is installed on the
machine; otherwise from the installed packages. Writes <out>/sheets/ (PGM sheets and sheets.jsonl) and <out>/fonts.jsonl,
one line per font: sheet number, package, path, family and the rules' own
decision."""
import hashlib
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_ENDINGS = (".ttf", ".otf", ".ttc")


def read_packages():
    rows = []
    with open(os.path.join(HERE, "packages.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            package, licence, label, group = line.rstrip("\n").split("\t")
            rows.append({"package": package, "licence": licence, "label": label, "group": group})
    return rows


def font_paths(paths):
    return sorted(p for p in paths if p.lower().endswith(FONT_ENDINGS) and os.path.isfile(p) and not os.path.islink(p))


def package_files(package):
    out = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True, check=True).stdout
    return font_paths(out.splitlines())


def unpacked_files(debs, root):
    """Each package's font files, unpacked from its .deb under root."""
    files = {}
    for name in sorted(os.listdir(debs)):
        if not name.endswith(".deb"):
            continue
        deb = os.path.join(debs, name)
        package = subprocess.run(["dpkg-deb", "-f", deb, "Package"], capture_output=True, text=True,
                                 check=True).stdout.strip()
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
        names = subprocess.run(["tar", "-t"], input=listing, capture_output=True, check=True).stdout.decode()
        files[package] = font_paths(os.path.join(root, n[2:] if n.startswith("./") else n)
                                    for n in names.splitlines())
    return files


def main():
    program, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    unpacked = unpacked_files(sys.argv[3], os.path.join(out, "root")) if len(sys.argv) > 3 else None
    seen = set()
    fonts = []
    for row in read_packages():
        if unpacked is not None and row["package"] not in unpacked:
            sys.exit("no .deb for " + row["package"])
        for path in (unpacked[row["package"]] if unpacked is not None else package_files(row["package"])):
            with open(path, "rb") as f:
                digest = hashlib.sha1(f.read()).hexdigest()
            if digest in seen:
                continue
            seen.add(digest)
            fonts.append({"package": row["package"], "path": path})
    list_file = os.path.join(out, "fonts.txt")
    with open(list_file, "w", encoding="utf-8") as f:
        f.writelines(font["path"] + "\n" for font in fonts)
    subprocess.run([program, "--classification-sheets", list_file, os.path.join(out, "sheets")], check=False)
    with open(os.path.join(out, "sheets", "sheets.jsonl"), encoding="utf-8") as f:
        lines = [json.loads(line) for line in f]
    assert len(lines) == len(fonts), "one line per listed font"
    with open(os.path.join(out, "fonts.jsonl"), "w", encoding="utf-8") as f:
        for i, (font, line) in enumerate(zip(fonts, lines), start=1):
            assert line["path"] == font["path"]
            if not line["rendered"]:
                continue
            line["sheet"] = i
            line["package"] = font["package"]
            f.write(json.dumps(line) + "\n")


if __name__ == "__main__":
    main()
