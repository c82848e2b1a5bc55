#!/usr/bin/python3
"""Splits the labelled families into train, validation and held-out lists by
family group, never by file: a group (a family with its derivatives, e.g.
the URW fonts with TeX Gyre and FreeFont, DejaVu with Hack, both
Liberation versions with Croscore, Lato with Carlito, Noto with Open Sans)
lies on one side only. The lists are fixed once written: the held-out
families never reach training, validation or label tuning.

usage: split.py   (reads labels.csv, writes split-train.txt, split-val.txt,
split-heldout.txt with one group name a line)"""
import csv
import hashlib
import os
from collections import Counter, defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS = os.path.join(HERE, "..", "..", "Models")  # labels and split lists are committed there
SEED = "kernova-classifier-2"  # a new seed draws a new split; the network is then trained again from nothing


def order(group):
    return hashlib.sha256((SEED + group).encode()).hexdigest()


def main():
    files = defaultdict(Counter)
    with open(os.path.join(MODELS, "labels.csv"), encoding="utf-8") as f:
        for row in csv.DictReader(f):
            files[row["group"]][int(row["class"])] += int(row["files"])
    groups_of_class = defaultdict(set)
    for group, counts in files.items():
        for cls in counts:
            groups_of_class[cls].add(group)
    # A class of fewer than five groups is too scarce to judge: all of its
    # groups train, so that the network sees it at all.
    scarce = {g for cls, gs in groups_of_class.items() if len(gs) < 5 for g in gs}
    by_class = defaultdict(list)
    for group, counts in files.items():
        if group not in scarce:
            by_class[counts.most_common(1)[0][0]].append(group)
    sides = {"train": sorted(scarce), "val": [], "heldout": []}
    for cls, groups in sorted(by_class.items()):
        groups.sort(key=order)
        held = max(1, round(0.2 * len(groups))) if len(groups) >= 5 else 0
        val = max(1, round(0.1 * len(groups))) if len(groups) >= 8 else 0
        sides["heldout"] += groups[:held]
        sides["val"] += groups[held:held + val]
        sides["train"] += groups[held + val:]
    for side, groups in sides.items():
        with open(os.path.join(MODELS, "split-%s.txt" % side), "w", encoding="utf-8") as f:
            f.writelines(g + "\n" for g in sorted(groups))
        print(side, len(groups))


if __name__ == "__main__":
    main()
