#!/usr/bin/python3
"""Chooses the decision's Decorative odds factor on the validation side only:
the full decision's accuracy for each factor, the network's probabilities
computed once. The held-out side is never read here.

usage: search_decision.py <data folder> <final.pt>"""
import sys

import numpy as np
import torch

from dataset import load_side
from decision import family_decisions
from evaluate import probabilities
from model import make_model

FACTORS = [1, 1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 20, 30]


def main():
    data, weights = sys.argv[1], sys.argv[2]
    torch.set_num_threads(1)
    sheets, truth, _, lines = load_side(data, ["val"])
    model = make_model()
    model.load_state_dict(torch.load(weights))
    model.eval()
    probs = probabilities(model, sheets)
    rules = np.array([line["rulesClass"] for line in lines])
    print("validation side: %d files; rules alone %d correct" % (len(truth), int((rules == truth).sum())))
    print("| factor | full decision correct |\n|---|---|")
    for factor in FACTORS:
        full = np.array(family_decisions(lines, [list(map(float, p)) for p in probs], factor))
        print("| %g | %d |" % (factor, int((full == truth).sum())))


if __name__ == "__main__":
    main()
