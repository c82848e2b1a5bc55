"""The program's classification order over one collected sheet line, with
the network's probabilities. The rules' own decision (steps without a
network) comes from the program itself ("rulesClass" and friends in
sheets.jsonl); only the network step is applied here, in the program's order:
fixed pitch and symbol fonts are settled before the network, and a font the
network leaves undecided falls back on exactly the rules' own decision.

Where neither the name nor the file gives a class, the rules call the font
Decorative; the network replaces that with another class only when that class
is at least DECORATIVE_ODDS times as likely as Decorative. The factor was
chosen on the validation side (`search_decision.py`)."""
import numpy as np

MONOSPACE, DECORATIVE, DINGBATS, BLACKLETTER = 5, 7, 8, 4
DECORATIVE_ODDS = 6.0


def settled_before_network(line):
    """Steps 1-3: fixed pitch (0.99) or symbol font (0.95), both from the font itself."""
    if line["rulesSource"] != 2:
        return False
    conf = line["rulesConfidence"]
    return (line["rulesClass"] == MONOSPACE and abs(conf - 0.99) < 1e-6) or \
           (line["rulesClass"] == DINGBATS and abs(conf - 0.95) < 1e-6)


def network_class(probabilities):
    """The classifier's own answer: -1 below 0.2, else the first largest."""
    k = int(np.argmax(probabilities))
    return k if probabilities[k] >= 0.2 else -1


def rules_fell_back_to_decorative(line):
    """The rules' last step: no name, file or PANOSE evidence for any class."""
    return line["rulesClass"] == DECORATIVE and line["rulesSource"] == 3


def full_decision(line, probabilities, decorative_odds=DECORATIVE_ODDS):
    if settled_before_network(line):
        return line["rulesClass"]
    if line["rendered"] and network_class(probabilities) != -1:
        p = np.array(probabilities, dtype=np.float64).copy()
        p[MONOSPACE] = 0.0
        k = int(np.argmax(p))
        threshold = 0.40 if k in (BLACKLETTER, DINGBATS) else 0.35
        if p[k] >= threshold:
            if k != DECORATIVE and rules_fell_back_to_decorative(line) and p[k] < decorative_odds * p[DECORATIVE]:
                return DECORATIVE
            return k
    return line["rulesClass"]
