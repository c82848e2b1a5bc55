#!/usr/bin/python3
"""The final class (network, then rules) of every font of the given Debian
packages, per family, and the families that end as Decorative.

usage: check_installed.py <kernova program> <final.pt> <work folder> <package>..."""
import json
import os
import subprocess
import sys
from collections import defaultdict

import numpy as np
import torch

from collect import package_files
from dataset import read_pgm
from decision import family_decisions
from labels import CLASSES
from model import make_model


def main():
    program, weights, work = sys.argv[1:4]
    packages = sys.argv[4:]
    os.makedirs(work, exist_ok=True)
    files = [p for package in packages for p in package_files(package)]
    list_file = os.path.join(work, "fonts.txt")
    with open(list_file, "w", encoding="utf-8") as f:
        f.writelines(p + "\n" for p in files)
    subprocess.run([program, "--classification-sheets", list_file, os.path.join(work, "sheets")], check=False)
    torch.set_num_threads(1)
    model = make_model()
    model.load_state_dict(torch.load(weights))
    model.eval()
    finals = defaultdict(list)
    lines, all_probs = [], []
    with open(os.path.join(work, "sheets", "sheets.jsonl"), encoding="utf-8") as f:
        for i, line in enumerate(map(json.loads, f), start=1):
            probs = np.zeros(9)
            if line["rendered"] and line["hasLatinLetters"]:
                x = torch.from_numpy(read_pgm(os.path.join(work, "sheets", "%d.pgm" % i)).astype(np.float32) / 255.0)
                with torch.no_grad():
                    probs = torch.softmax(model(x[None, None]), dim=1)[0].numpy()
            line["family"] = line["family"] or os.path.basename(line["path"])
            lines.append(line)
            all_probs.append(list(map(float, probs)))
    for line, final in zip(lines, family_decisions(lines, all_probs)):
        finals[line["family"]].append(final)
    print("| family | files | final classes |\n|---|---|---|")
    for family in sorted(finals):
        classes = sorted(set(finals[family]))
        print("| %s | %d | %s |" % (family, len(finals[family]), ", ".join(CLASSES[c] for c in classes)))
    decorative = sorted(f for f, cs in finals.items() if 7 in cs)
    print("\nFamilies with a file whose final class is Decorative (%d): %s" % (len(decorative), ", ".join(decorative) or "none"))


if __name__ == "__main__":
    main()
