#!/usr/bin/env bash
# Builds the specimen provider fuzz target with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs it. Not part of the
# normal build.
#
#   tests/fuzz/run-provider-fuzz.sh [seconds] [jobs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-300}"
jobs="${2:-2}"
out="$root/build-fuzz-provider"
mkdir -p "$out/corpus" "$out/artifacts"

sources=(
  "$root/tests/fuzz/fuzz_provider.cpp"
  "$root/render/SpecimenDatabase.cpp" "$root/render/SpecimenFontResolver.cpp" "$root/render/SpecimenRequest.cpp"
  "$root/render/SpecimenProbes.cpp" "$root/fontfile/SfntTables.cpp" "$root/fontfile/FontFileStream.cpp"
  "$root/fontfile/NameDecoding.cpp" "$root/fontfile/SfntFace.cpp" "$root/google/GoogleEndpoints.cpp"
)
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fPIC -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all -fno-sanitize=vptr,function -I"$root" \
  $(pkg-config --cflags Qt6Gui sqlite3 zlib) \
  "${sources[@]}" -o "$out/provider_fuzzer" \
  $(pkg-config --libs Qt6Gui sqlite3 zlib)

if [ -z "$(ls -A "$out/corpus")" ]; then
  find "$root/tests/fixtures/generated" -type f -name '*.ttf' -size -20k | while read -r f; do
    { printf '\001'; cat "$f"; } > "$out/corpus/$(basename "$f").font"
  done
  printf '\002path?path=%%2Ftmp%%2Fa.ttf&t=Hi&h=48&axes=wght:700,wdth=80&style=Bold' > "$out/corpus/query"
fi

cd "$out"
export QT_QPA_PLATFORM=offscreen
exec ./provider_fuzzer -max_len=65536 -timeout=20 -rss_limit_mb=3072 -max_total_time="$seconds" \
  -jobs="$jobs" -workers="$jobs" -artifact_prefix="$out/artifacts/" -print_final_stats=1 corpus
