#!/usr/bin/env bash
# Draws the splash animation Assets/splash-screen.gif: the Kernova mark (a K
# on an orange tile) bobbing between drifting letterforms. Needs ImageMagick
# and the DejaVu fonts; the output is committed, so builds never run this.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/Assets/splash-screen.gif"
bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
serif=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

frames=16
for ((i = 0; i < frames; i++)); do
  read -r bob d1 d2 d3 d4 < <(awk -v i="$i" -v n="$frames" 'BEGIN {
    p = 6.283185 * i / n
    printf "%d %d %d %d %d\n", 7*sin(p), 9*sin(p+1.2), 9*sin(p+2.4), 9*sin(p+3.6), 9*sin(p+4.8) }')
  convert -size 700x310 xc:'#ffffff' \
    -fill '#ff6b00' -draw "roundrectangle 302,$((58 + bob)) 398,$((154 + bob)) 22,22" \
    -font "$bold" -pointsize 64 -fill '#ffffff' -draw "text 328,$((132 + bob)) 'K'" \
    -font "$bold" -pointsize 26 -fill '#0f172a' -draw "text 296,222 'Kernova'" \
    -font "$serif" -pointsize 40 -fill '#cbd5e1' \
    -draw "text 120,$((120 + d1)) 'Aa'" -draw "text 520,$((110 + d2)) '&'" \
    -draw "text 190,$((210 + d3)) 'g'" -draw "text 600,$((205 + d4)) 'Q'" \
    "$tmp/frame-$(printf %02d "$i").png"
done
convert -delay 8 -loop 0 "$tmp"/frame-*.png -layers Optimize "$out"
echo "$out"
