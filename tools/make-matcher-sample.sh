#!/usr/bin/env bash
# Draws tests/fixtures/matcher/hamburg.png, the word "Hamburg" in DejaVu Sans
# as hb-view sets it, black on white: the sample the matcher's segmentation
# tests separate into letters. Needs libharfbuzz-bin and fonts-dejavu; the
# output is committed, so builds never run this.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/tests/fixtures/matcher/hamburg.png"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
mkdir -p "$(dirname "$out")"
hb-view --font-size=72 --margin=40 --foreground=000000 --background=FFFFFF \
  --output-format=png --output-file="$out" "$font" "Hamburg"
echo "wrote $out"
