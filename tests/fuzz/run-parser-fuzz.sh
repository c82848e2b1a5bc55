#!/usr/bin/env bash
# Builds the parser fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it. Not part of the normal build.
#
#   tests/fuzz/run-parser-fuzz.sh [seconds] [jobs]
#
# The corpus starts from the committed fixture fonts and grows in
# build-fuzz/corpus; crashes are written to build-fuzz/artifacts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-600}"
jobs="${2:-4}"
out="$root/build-fuzz"
mkdir -p "$out/corpus" "$out/artifacts"

sources=(
  "$root/tests/fuzz/ParserFuzzer.cpp" "$root/tests/fuzz/NullLogger.cpp"
  "$root/fontfile/FontFileParser.cpp" "$root/fontfile/FontFileLoader.cpp" "$root/fontfile/FontPropertyExtractor.cpp"
  "$root/fontfile/LicenseClassifier.cpp" "$root/fontfile/NameDecoding.cpp" "$root/fontfile/OutlineTest.cpp"
  "$root/fontfile/PathEncoding.cpp" "$root/fontfile/SampleTexts.cpp" "$root/fontfile/ScriptDetection.cpp"
  "$root/fontfile/SfntTables.cpp" "$root/fontfile/FontFileStream.cpp"
)
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all -I"$root" "${sources[@]}" -o "$out/parser_fuzzer"

if [ -z "$(ls -A "$out/corpus")" ]; then
  find "$root/tests/fixtures" -type f \( -name '*.ttf' -o -name '*.otf' -o -name '*.ttc' \) \
    -size -200k -exec cp {} "$out/corpus/" \;
fi

cd "$out"
exec ./parser_fuzzer -dict="$root/tests/fuzz/sfnt.dict" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -artifact_prefix="$out/artifacts/" \
  -print_final_stats=1 corpus
