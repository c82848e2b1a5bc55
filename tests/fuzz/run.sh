#!/usr/bin/env bash
# Builds one libFuzzer program with clang through CMake (KERNOVA_FUZZ) and
# runs it. Every entry point is declared in tests/fuzz/CMakeLists.txt; its
# dictionary, input size, environment and seeds come from there.
#
#   tests/fuzz/run.sh <name> [seconds] [jobs] [extra libFuzzer flags]
#   tests/fuzz/run.sh --list
#
# The build goes to build-fuzz/ in the repository root (clang-14 when it is
# installed, else clang). The corpus grows in build-fuzz/run-<name>/corpus,
# starting from the committed seeds; faults land in
# build-fuzz/run-<name>/artifacts. Inputs worth keeping (a fault once fixed,
# a small input reaching new code) are copied into the target's seed folder,
# so the test run replays them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
out="${KERNOVA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
name="${1:?usage: run.sh <name>|--list [seconds] [jobs] [libFuzzer flags]}"
seconds="${2:-600}"
jobs="${3:-4}"
shift $(( $# < 3 ? $# : 3 ))
if [ ! -f "$out/build.ninja" ]; then
  cc=clang; cxx=clang++
  if command -v clang++-14 >/dev/null; then cc=clang-14; cxx=clang++-14; fi
  cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DKERNOVA_FUZZ=ON -DKERNOVA_BUILD_BENCH=OFF
fi
if [ "$name" = "--list" ]; then
  ls "$out/fuzz-targets" | sed 's/\.sh$//'
  exit 0
fi
description="$out/fuzz-targets/$name.sh"
if [ ! -f "$description" ]; then
  echo "no fuzz entry point named $name (tests/fuzz/run.sh --list)" >&2
  exit 2
fi
cmake --build "$out" --target "fuzz_$name"
# Sets program, max_len, dict, seeds and environment.
# shellcheck source=/dev/null
source "$description"
run="$out/run-$name"
mkdir -p "$run/corpus" "$run/artifacts"
flags=(-max_len="$max_len" -timeout=20 -rss_limit_mb=3072 -max_total_time="$seconds"
       -artifact_prefix="$run/artifacts/" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then
  flags+=(-jobs="$jobs" -workers="$jobs")
fi
if [ -n "$dict" ]; then
  flags+=(-dict="$dict")
fi
# libFuzzer reads folders as corpora; single seed files join the corpus.
corpora=()
for s in "${seeds[@]}"; do
  if [ -d "$s" ]; then corpora+=("$s"); elif [ -f "$s" ]; then cp -n "$s" "$run/corpus/"; fi
done
cd "$run"  # libFuzzer writes its fuzz-N.log files here
exec env "${environment[@]}" "$program" "${flags[@]}" "$@" corpus "${corpora[@]}"
