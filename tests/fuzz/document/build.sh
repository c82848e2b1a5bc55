#!/usr/bin/env bash
# Builds the libFuzzer target for the catalogue's stored-document reader (not
# part of the normal build or test run) and, with "run", fuzzes it.
#
#   tests/fuzz/document/build.sh                 # build only
#   tests/fuzz/document/build.sh run [seconds] [jobs] [extra libFuzzer flags]
#
# Output goes to build-fuzz-document/ in the repository root. The seeds are
# the documents the catalogue writes for the committed fixture fonts plus the
# hand-made odd documents in tests/fuzz/document/seeds; the corpus grows in
# build-fuzz-document/corpus and faults land in build-fuzz-document/artifacts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
out="$root/build-fuzz-document"
mkdir -p "$out"
cd "$root"

reader=(db/FontDocument.cpp fontfile/LicenseClassifier.cpp fontfile/SampleTexts.cpp)
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root" tests/fuzz/fuzz_font_document.cpp "${reader[@]}" -o "$out/fuzz_font_document"
echo "built $out/fuzz_font_document"

if [[ "${1:-}" == "run" ]]; then
  seconds="${2:-600}"
  jobs="${3:-4}"
  shift $(( $# < 3 ? $# : 3 ))
  # The seed writer parses the fixture fonts with the real parser.
  parser=(
    fontfile/FontFileParser.cpp fontfile/FontFileLoader.cpp fontfile/FontPropertyExtractor.cpp
    fontfile/NameDecoding.cpp fontfile/OutlineTest.cpp fontfile/PathEncoding.cpp
    fontfile/ScriptDetection.cpp fontfile/SfntFace.cpp fontfile/SfntTables.cpp fontfile/FontFileStream.cpp
    tests/fuzz/NullLogger.cpp
  )
  clang++ -std=c++20 -O1 -I"$root" tests/fuzz/document/make_seeds.cpp "${reader[@]}" "${parser[@]}" \
    -o "$out/make_seeds"
  rm -rf "$out/seed"
  mkdir -p "$out/corpus" "$out/seed" "$out/artifacts"
  cp tests/fuzz/document/seeds/* "$out/seed/"
  mapfile -t fonts < <(find tests/fixtures -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' \) -size -2M | sort)
  "$out/make_seeds" "$out/seed" "${fonts[@]}"
  cd "$out"
  exec ./fuzz_font_document -dict="$root/tests/fuzz/document/document.dict" -max_total_time="$seconds" \
    -jobs="$jobs" -workers="$jobs" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/artifacts/" -print_final_stats=1 "$@" corpus seed
fi
