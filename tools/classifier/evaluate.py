#!/usr/bin/python3
"""Held-out accuracy of the network, of the rules alone and of the full
decision (network and rules), per font file, on the held-out families only.

usage: evaluate.py <data folder> <final.pt | --program> [val]   (prints Markdown)

With --program the network's answers are those of the program's own
inference ("networkProbabilities" in sheets.jsonl, written by
`kernova --classification-sheets`), and PyTorch is not needed."""
import sys

import numpy as np

from dataset import load_side
from decision import family_decisions
from labels import CLASSES


def probabilities(model, sheets):
    import torch
    out = []
    with torch.no_grad():
        for b in range(0, len(sheets), 32):
            x = torch.from_numpy(sheets[b:b + 32, None].astype(np.float32) / 255.0)
            out.append(torch.softmax(model(x), dim=1).numpy())
    return np.concatenate(out)


def table(name, truth, predicted, families):
    n = len(CLASSES)
    lines = ["### %s" % name, ""]
    correct = int((truth == predicted).sum())
    lines.append("Overall top-1: **%.1f%%** (%d of %d files)" % (100.0 * correct / len(truth), correct, len(truth)))
    lines += ["", "| class | files | families | top-1 |", "|---|---|---|---|"]
    for c in range(n):
        members = truth == c
        if not members.any():
            lines.append("| %d %s | 0 | 0 | - |" % (c, CLASSES[c]))
            continue
        fams = len({families[i] for i in np.where(members)[0]})
        hit = int((predicted[members] == c).sum())
        lines.append("| %d %s | %d | %d | %.1f%% (%d) |" % (c, CLASSES[c], members.sum(), fams, 100.0 * hit / members.sum(), hit))
    lines += ["", "Confusion matrix (rows: label, columns: answer; -1: no class):", "",
              "| label \\ answer | " + " | ".join(str(c) for c in range(-1, n)) + " |",
              "|---" * (n + 2) + "|"]
    for c in range(n):
        row = [int(((truth == c) & (predicted == a)).sum()) for a in range(-1, n)]
        lines.append("| %d | " % c + " | ".join(str(v) for v in row) + " |")
    return "\n".join(lines) + "\n"


def main():
    data, weights = sys.argv[1], sys.argv[2]
    side = sys.argv[3] if len(sys.argv) > 3 else "heldout"
    sheets, truth, families, lines = load_side(data, [side])
    if weights == "--program":
        probs = np.array([line.get("networkProbabilities") or [0.0] * len(CLASSES) for line in lines])
    else:
        import torch
        torch.set_num_threads(1)
        model = make_model()
        model.load_state_dict(torch.load(weights))
        model.eval()
        probs = probabilities(model, sheets)
    network = np.array([int(np.argmax(p)) if p.max() >= 0.2 else -1 for p in probs])
    rules = np.array([line["rulesClass"] for line in lines])
    full = np.array(family_decisions(lines, [list(map(float, p)) for p in probs]))
    print("%d files of %d families (%s side)\n" % (len(truth), len(set(families)), side))
    print(table("Network alone (largest of the 9 outputs)", truth, network, families))
    print(table("Rules alone (no network)", truth, rules, families))
    print(table("Full decision (network, then rules)", truth, full, families))


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[2] != "--program":
        from model import make_model
    main()
