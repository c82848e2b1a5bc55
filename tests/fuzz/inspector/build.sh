#!/usr/bin/env bash
# Builds the libFuzzer target for the inspection readers (not part of the
# normal build or test run) and, with "run", fuzzes it.
#
#   tests/fuzz/inspector/build.sh                 # build only
#   tests/fuzz/inspector/build.sh run [seconds] [jobs] [extra libFuzzer flags]
#
# Output goes to build-fuzz-inspector/ in the repository root; the corpus
# grows in build-fuzz-inspector/corpus, seeded from the committed fixtures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
out="$root/build-fuzz-inspector"
mkdir -p "$out"

sources=(
  tests/fuzz/fuzz_inspector.cpp
  fontfile/FontFaces.cpp fontfile/FontFileStream.cpp fontfile/SfntTables.cpp
  fontfile/OpenTypeCatalog.cpp fontfile/VariableFontData.cpp
  fontfile/InspectorWording.cpp fontfile/FontInspectorReport.cpp
  fontfile/NameDecoding.cpp
  platform/Logger.cpp platform/DataPaths.cpp
)
cd "$root"
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" "${sources[@]}" -o "$out/fuzz_inspector"
echo "built $out/fuzz_inspector"

if [[ "${1:-}" == "run" ]]; then
  seconds="${2:-600}"
  jobs="${3:-4}"
  shift $(( $# < 3 ? $# : 3 ))
  mkdir -p "$out/corpus" "$out/seed" "$out/artifacts"
  # Small committed fonts as seeds; large ones only slow the mutator down.
  find tests/fixtures -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' \) -size -200k \
    -exec cp -t "$out/seed" {} +
  cd "$out"
  exec ./fuzz_inspector -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" \
    -max_len=65536 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/artifacts/" \
    -print_final_stats=1 "$@" corpus seed
fi
