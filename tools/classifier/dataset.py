"""The labelled sheets of one side of the split, held in memory."""
import csv
import json
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS = os.path.join(HERE, "..", "..", "Models")  # labels and split lists are committed there
SIDE = 224


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    header = b"P5\n%d %d\n255\n" % (SIDE, SIDE)
    assert data.startswith(header) and len(data) == len(header) + SIDE * SIDE, path
    return np.frombuffer(data[len(header):], dtype=np.uint8).reshape(SIDE, SIDE)


def read_split(side):
    with open(os.path.join(MODELS, "split-%s.txt" % side), encoding="utf-8") as f:
        return {line.strip() for line in f if line.strip()}


def read_labels():
    with open(os.path.join(MODELS, "labels.csv"), encoding="utf-8") as f:
        return {row["family"]: row for row in csv.DictReader(f)}


def load_side(data, sides):
    """Sheets, classes, family names and collected lines of the groups on the given sides."""
    groups = set()
    for side in sides:
        groups |= read_split(side)
    labels = read_labels()
    sheets, classes, families, lines = [], [], [], []
    with open(os.path.join(data, "fonts.jsonl"), encoding="utf-8") as f:
        for line in f:
            font = json.loads(line)
            family = font["family"] or os.path.splitext(os.path.basename(font["path"]))[0]
            row = labels.get(family)
            if row is None or row["package"] != font["package"] or row["group"] not in groups:
                continue
            sheets.append(read_pgm(os.path.join(data, "sheets", "%d.pgm" % font["sheet"])))
            classes.append(int(row["class"]))
            families.append(family)
            lines.append(font)
    return np.stack(sheets), np.array(classes), families, lines
