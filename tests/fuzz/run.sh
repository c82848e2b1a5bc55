#!/usr/bin/env bash
# Builds one libFuzzer target with clang through CMake (KERNOVA_FUZZ) and runs it.
#
#   tests/fuzz/run.sh parser|inspector|webfont [seconds] [jobs] [extra libFuzzer flags]
#
# The build goes to build-fuzz/ in the repository root; the corpus grows in
# build-fuzz/run-<name>/corpus, starting from the committed seeds, and faults
# land in build-fuzz/run-<name>/artifacts. Inputs worth keeping (a fault once fixed, a
# small input reaching new code) are copied into tests/fuzz/sfnt-seeds so the
# normal test run replays them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
name="${1:?usage: run.sh parser|inspector [seconds] [jobs]}"
seconds="${2:-600}"
jobs="${3:-4}"
shift $(( $# < 3 ? $# : 3 ))
out="$root/build-fuzz"
if [ ! -f "$out/build.ninja" ]; then
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKERNOVA_FUZZ=ON -DKERNOVA_BUILD_BENCH=OFF
fi
cmake --build "$out" --target "fuzz_$name"
mkdir -p "$out/run-$name/corpus" "$out/run-$name/artifacts"
cd "$out/run-$name"  # libFuzzer writes its fuzz-N.log files here
exec "$out/tests/fuzz_$name" -dict="$root/tests/fuzz/sfnt.dict" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -artifact_prefix="$out/run-$name/artifacts/" \
  -print_final_stats=1 "$@" corpus "$root/tests/fuzz/sfnt-seeds"
