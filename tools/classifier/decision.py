"""The program's classification order over one collected sheet line, with
the network's probabilities (`analysis/ClassificationDecision.cpp` and
`analysis/ClassificationPass.cpp`). The rules' own decision (steps without a
network) comes from the program itself ("rulesClass", "rulesOwnEvidence" and
friends in sheets.jsonl); the network step and the family step are applied
here, in the program's order:

1. Fixed pitch and symbol fonts are settled before the network.
2. A text font of a script other than Latin: its sheet shows no Latin
   letters, so the network is not asked; the rules decide (a class word, the
   file's OS/2-PANOSE guess, else no class, -1).
3. A class word of the name or a confident OS/2-PANOSE guess (the rules' own
   evidence) decides unless the network is far surer of another class: at
   least FAR_SURER_PROBABILITY, and FAR_SURER_ODDS times as likely as the
   named class.
4. Otherwise the network at 0.40 (Blackletter, Dingbats) or 0.35; where the
   rules fall back to Decorative it must find its class DECORATIVE_ODDS times
   as likely as Decorative.
5. A family's styles whose class rests on the network or the fallback take
   the class most of the family's styles get (from their own evidence when
   any has it; fixed pitch and symbols do not vote).

DECORATIVE_ODDS was chosen on the validation side (`search_decision.py`);
FAR_SURER_* were set so that the installed families of the acceptance table
(`tests/analysis/ClassificationAcceptanceTest.cpp`) keep their name's class."""
from collections import Counter, defaultdict

MONOSPACE, DECORATIVE, DINGBATS, BLACKLETTER = 5, 7, 8, 4
DECORATIVE_ODDS = 6.0
FAR_SURER_PROBABILITY = 0.85
FAR_SURER_ODDS = 8.0


def settled_before_network(line):
    """Steps 1-3: fixed pitch (0.99) or symbol font (0.95), both from the font itself."""
    if line["rulesSource"] != 2:
        return False
    conf = line["rulesConfidence"]
    return (line["rulesClass"] == MONOSPACE and abs(conf - 0.99) < 1e-6) or \
           (line["rulesClass"] == DINGBATS and abs(conf - 0.95) < 1e-6)


def other_script(line):
    """A sheet without Latin letters from a font filed under another writing system."""
    script = line.get("primaryScript", "")
    return line["rendered"] and not line["hasLatinLetters"] and script not in ("", "latin", "symbol")


def network_class(probabilities):
    """The classifier's own answer: -1 below 0.2, else the first largest."""
    k = max(range(len(probabilities)), key=lambda i: (probabilities[i], -i))
    return k if probabilities[k] >= 0.2 else -1


def network_vote(probabilities, own_evidence, decorative_odds=DECORATIVE_ODDS):
    """The network's class and probability in the decision, or (-1, 0)."""
    if network_class(probabilities) == -1:
        return -1, 0.0
    p = list(probabilities)
    p[MONOSPACE] = 0.0
    k = max(range(len(p)), key=lambda i: (p[i], -i))
    threshold = 0.40 if k in (BLACKLETTER, DINGBATS) else 0.35
    if p[k] < threshold:
        return -1, 0.0
    if not own_evidence and k != DECORATIVE and p[k] < decorative_odds * p[DECORATIVE]:
        return -1, 0.0
    return k, p[k]


def full_decision(line, probabilities, decorative_odds=DECORATIVE_ODDS):
    """One font's class and whether it rests on its own evidence."""
    if settled_before_network(line):
        return line["rulesClass"], True
    own = bool(line.get("rulesOwnEvidence", False))
    if other_script(line) or not line["rendered"]:
        return line["rulesClass"], own
    k, pk = network_vote(probabilities, own, decorative_odds)
    if own:
        named = line["rulesClass"]
        if k >= 0 and k != named and pk >= FAR_SURER_PROBABILITY and pk >= FAR_SURER_ODDS * probabilities[named]:
            return k, False
        return named, True
    if k >= 0:
        return k, False
    return line["rulesClass"], False


def family_decisions(lines, probabilities, decorative_odds=DECORATIVE_ODDS):
    """The full decision of every line, with the family step: lines of one
    family (by "family") whose class rests on the network or the fallback
    take the class the family's styles agree on."""
    decided = [full_decision(line, p, decorative_odds) for line, p in zip(lines, probabilities)]
    by_family = defaultdict(list)
    for i, line in enumerate(lines):
        by_family[line["family"]].append(i)
    out = [c for c, _ in decided]
    for members in by_family.values():
        def vote(own_only):
            counts = Counter(decided[i][0] for i in members
                             if decided[i][0] not in (-1, MONOSPACE, DINGBATS) and (decided[i][1] or not own_only))
            return counts.most_common(1)[0][0] if counts else -1
        shared = vote(True)
        if shared < 0:
            shared = vote(False)
        if shared < 0:
            continue
        for i in members:
            if not decided[i][1] and out[i] != -1:
                out[i] = shared
    return out
