#!/usr/bin/env bash
# Draws the samples of the matcher's whole-run tests into
# tests/fixtures/matcher/: one word per Debian font, black on white, letters
# spaced so that each is its own column of ink, within the default crop
# (the middle 90 % of the width and 70 % of the height). design.png is the
# sample of `kernova --matcher-image design.png --matcher-step 4`.
# Needs ImageMagick, libharfbuzz-bin and the Debian font packages named in
# scripts/install-deps.sh; the output is committed, so builds never run this.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/tests/fixtures/matcher"
mkdir -p "$out"

draw() {  # font, word, file
  /usr/bin/convert -background white -fill black -font "$1" -pointsize 72 -kerning 14 \
    -bordercolor white -border 60x50 "label:$2" "$out/$3"
}
draw /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf DESIGN design.png
draw /usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf Quartz liberation-mono.png
draw /usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf Harbour urw-bookman.png
draw /usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf Hamburg cantarell.png
draw /usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf HOTEL dejavu-sans-bold-oblique.png
# The DejaVu Serif sample again as a photograph-quality JPEG.
/usr/bin/convert "$out/design.png" -quality 50 "$out/design-q50.jpg"
# hb-view's own setting of a word, without extra spacing.
hb-view --font-size=72 --margin=50 --foreground=000000 --background=FFFFFF --output-format=png \
  --output-file="$out/dejavu-serif-hb.png" /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf "Rhythm"
# Slanted and overlapping letters as hb-view sets them: the segmentation's
# samples, and the sizes one word is cut at.
hbview() {  # size, font, word, file
  hb-view --font-size="$1" --margin=50 --foreground=000000 --background=FFFFFF --output-format=png \
    --output-file="$out/$4" "$2" "$3"
}
hbview 72 /usr/share/fonts/opentype/lobster/lobster.otf DESIGN lobster-two-design.png
hbview 72 /usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf DESIGN nimbus-roman-italic-design.png
for size in 48 96 200; do
  hbview "$size" /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf Hamburg "dejavu-serif-hamburg-$size.png"
done
echo "wrote the samples to $out"
