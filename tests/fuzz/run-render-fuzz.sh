#!/usr/bin/env bash
# Builds the specimen rendering fuzz target with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs it. Not part of the
# normal build.
#
#   tests/fuzz/run-render-fuzz.sh [seconds] [jobs]
#
# The corpus starts from the committed fixture fonts and grows in
# build-fuzz-render/corpus; crashes are written to build-fuzz-render/artifacts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-600}"
jobs="${2:-2}"
out="$root/build-fuzz-render"
mkdir -p "$out/corpus" "$out/artifacts"

sources=(
  "$root/tests/fuzz/fuzz_render.cpp"
  "$root/render/FreeTypeRasterizer.cpp" "$root/render/LayoutRasterizer.cpp" "$root/render/GlyphPainter.cpp"
  "$root/render/FaceFile.cpp" "$root/render/GlyphLookup.cpp" "$root/render/TextShaping.cpp" "$root/render/FallbackFont.cpp"
  "$root/render/SpecimenProbes.cpp" "$root/render/SvgGlyphDocuments.cpp" "$root/render/SvgSpecimens.cpp"
  "$root/render/SvgTableIndex.cpp"
  "$root/fontfile/SfntFace.cpp" "$root/fontfile/FontFileStream.cpp"
)
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fPIC -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all -fno-sanitize=vptr,function -I"$root" \
  $(pkg-config --cflags Qt6Gui freetype2 harfbuzz fribidi fontconfig) \
  "${sources[@]}" -o "$out/render_fuzzer" \
  $(pkg-config --libs Qt6Gui freetype2 harfbuzz fribidi fontconfig)

# The committed fixtures (the damaged colour tables of
# tools/make_hostile_colour_fonts.py among them) are the seeds; ones added
# since the corpus was started join it.
find "$root/tests/fixtures" -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' \) \
  -size -200k -exec cp -n {} "$out/corpus/" \;

cd "$out"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/render-lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec ./render_fuzzer -dict="$root/tests/fuzz/sfnt.dict" -max_len=65536 -timeout=20 -rss_limit_mb=3072 \
  -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -artifact_prefix="$out/artifacts/" \
  -print_final_stats=1 corpus
