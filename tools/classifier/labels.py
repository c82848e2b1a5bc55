#!/usr/bin/python3
"""Seeds labels.csv from the collected sheets: one row per family with its
class, the label's origin and a review mark, and prints per-class contact
sheets for the review.

usage: labels.py <data folder> [--contact <folder>]
Families whose label was settled by hand are listed in reviewed.csv
(family, class, note); they keep that class and the mark "reviewed"."""
import csv
import json
import os
import sys
from collections import defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS = os.path.join(HERE, "..", "..", "Models")  # labels and split lists are committed there
CLASSES = ["Serif", "Sans-Serif", "Slab Serif", "Script", "Blackletter", "Monospace", "Handwritten",
           "Decorative", "Dingbats & Ornaments"]


def read_packages():
    rows = {}
    with open(os.path.join(HERE, "packages.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            package, licence, label, group = line.rstrip("\n").split("\t")
            rows[package] = {"licence": licence, "label": label, "group": group}
    return rows


def read_reviewed():
    reviewed = {}
    path = os.path.join(HERE, "reviewed.csv")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for row in csv.DictReader(f):
                reviewed[row["family"]] = (int(row["class"]), row["note"])
    return reviewed


def family_key(font):
    return font["family"] or os.path.splitext(os.path.basename(font["path"]))[0]


def group_of(package, group, family):
    if group == "-":
        return package
    if group == "family":
        return package + ":" + family.split()[0].lower()
    return group


def seed(font, package_label):
    """The label before review and where it came from."""
    if not font["hasLatinLetters"]:
        return 8, "rules"  # a sheet without Latin letters is a symbol font by the rules
    if font["rulesSource"] == 2 and font["rulesClass"] == 8:
        return 8, "rules"  # a symbol font by name
    if font["rulesSource"] == 2 and font["rulesClass"] == 5 and package_label in ("names", "5"):
        return 5, "rules"  # fixed pitch by name or advance; display packages keep their class
    if package_label != "names":
        return int(package_label), "package"
    if font["rulesSource"] == 2:
        return font["rulesClass"], "panose"
    return font["rulesClass"], "rules"


def load(data):
    packages = read_packages()
    reviewed = read_reviewed()
    families = {}
    with open(os.path.join(data, "fonts.jsonl"), encoding="utf-8") as f:
        for line in f:
            font = json.loads(line)
            package = packages[font["package"]]
            # Fonts without Latin letters only from the symbol packages.
            if not font["hasLatinLetters"] and package["label"] != "8":
                continue
            key = family_key(font)
            if key not in families:
                label, origin = seed(font, package["label"])
                mark = "seeded"
                if key in reviewed:
                    if reviewed[key][0] != label:
                        origin = "review"
                    label, mark = reviewed[key][0], "reviewed"
                families[key] = {"family": key, "class": label, "origin": origin, "review": mark,
                                 "package": font["package"],
                                 "group": group_of(font["package"], package["group"], key), "sheets": []}
            families[key]["sheets"].append(font["sheet"])
    return families


def contact_sheets(data, families, folder):
    from PIL import Image, ImageDraw
    os.makedirs(folder, exist_ok=True)
    by_class = defaultdict(list)
    for fam in sorted(families.values(), key=lambda r: r["family"]):
        by_class[fam["class"]].append(fam)
    thumb, cols, per_page = 112, 10, 60
    for cls, fams in by_class.items():
        for page in range(0, len(fams), per_page):
            chunk = fams[page:page + per_page]
            rows = (len(chunk) + cols - 1) // cols
            img = Image.new("L", (cols * thumb, rows * (thumb + 12)), 255)
            draw = ImageDraw.Draw(img)
            for i, fam in enumerate(chunk):
                sheet = Image.open(os.path.join(data, "sheets", "%d.pgm" % fam["sheets"][0])).resize((thumb, thumb))
                x, y = (i % cols) * thumb, (i // cols) * (thumb + 12)
                img.paste(sheet, (x, y + 12))
                draw.text((x + 2, y), fam["family"][:18], fill=0)
            img.save(os.path.join(folder, "class%d-%s-%d.png" % (cls, CLASSES[cls].split()[0].strip("&"), page // per_page)))


def main():
    data = sys.argv[1]
    families = load(data)
    with open(os.path.join(MODELS, "labels.csv"), "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["family", "class", "origin", "review", "package", "group", "files"])
        for fam in sorted(families.values(), key=lambda r: r["family"]):
            w.writerow([fam["family"], fam["class"], fam["origin"], fam["review"], fam["package"], fam["group"],
                        len(fam["sheets"])])
    counts = defaultdict(lambda: [0, 0, set()])
    for fam in families.values():
        counts[fam["class"]][0] += 1
        counts[fam["class"]][1] += len(fam["sheets"])
        counts[fam["class"]][2].add(fam["group"])
    for cls in sorted(counts):
        print("%d %-22s families %4d files %4d groups %3d" % (cls, CLASSES[cls], counts[cls][0], counts[cls][1],
                                                             len(counts[cls][2])))
    if "--contact" in sys.argv:
        contact_sheets(data, families, sys.argv[sys.argv.index("--contact") + 1])


if __name__ == "__main__":
    main()
