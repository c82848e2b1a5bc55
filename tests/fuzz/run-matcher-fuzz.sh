#!/usr/bin/env bash
# Builds the matcher's glyph renderer fuzz target with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer), replays every committed
# fixture font through it (the hostile generated ones included), then fuzzes.
# Not part of the normal build.
#
#   tests/fuzz/run-matcher-fuzz.sh [seconds] [jobs]
#
# The corpus grows in build-fuzz-matcher/corpus; crashes are written to
# build-fuzz-matcher/artifacts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-600}"
jobs="${2:-2}"
out="$root/build-fuzz-matcher"
mkdir -p "$out/corpus" "$out/artifacts"

sources=(
  "$root/tests/fuzz/fuzz_matcher_render.cpp"
  "$root/matcher/engine/GlyphRenderer.cpp" "$root/matcher/engine/GlyphPlane.cpp"
  "$root/matcher/engine/GlyphFingerprinter.cpp" "$root/render/FaceFile.cpp"
)
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fPIC -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all -fno-sanitize=vptr,function -I"$root" \
  $(pkg-config --cflags Qt6Core freetype2) \
  "${sources[@]}" -o "$out/matcher_fuzzer" \
  $(pkg-config --libs Qt6Core freetype2)

fixtures=$(find "$root/tests/fixtures" -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' \))
# Every fixture once, whole (the size limit of the fuzzing run does not apply).
# shellcheck disable=SC2086
"$out/matcher_fuzzer" -rss_limit_mb=2048 $fixtures
if [ -z "$(ls -A "$out/corpus")" ]; then
  find "$root/tests/fixtures" -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' \) \
    -size -200k -exec cp {} "$out/corpus/" \;
fi

cd "$out"
exec ./matcher_fuzzer -dict="$root/tests/fuzz/sfnt.dict" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
  -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -artifact_prefix="$out/artifacts/" \
  -print_final_stats=1 corpus
