#!/usr/bin/env bash
# Builds the portable backup reader's fuzz target with clang (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs it. Not part of the
# normal build.
#
#   tests/fuzz/run-backup-fuzz.sh [seconds] [jobs]
#
# The corpus starts from tests/fuzz/backup-seeds and grows in
# build-fuzz-backup/corpus; crashes are written to build-fuzz-backup/artifacts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-600}"
jobs="${2:-2}"
out="$root/build-fuzz-backup"
mkdir -p "$out/corpus" "$out/artifacts"

sources=(
  "$root/tests/fuzz/fuzz_backup_reader.cpp"
  "$root/backup/BackupContainer.cpp" "$root/backup/BackupJson.cpp" "$root/backup/BackupRecords.cpp"
  "$root/backup/FontReference.cpp" "$root/backup/FontLookupIndex.cpp" "$root/backup/BackupText.cpp"
  "$root/backup/GoogleCatalogIndex.cpp"
  "$root/platform/AtomicFile.cpp" "$root/platform/PathKey.cpp" "$root/tests/fuzz/NullLogger.cpp"
  "$root/tests/settings/FuzzLogShorthands.cpp"
)
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fPIC -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=all -fno-sanitize=vptr,function -I"$root" \
  $(pkg-config --cflags Qt6Core freetype2 zlib) \
  "${sources[@]}" -o "$out/backup_fuzzer" \
  $(pkg-config --libs Qt6Core freetype2 zlib)
cd "$out"
exec "$out/backup_fuzzer" -dict="$root/tests/fuzz/backup.dict" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -artifact_prefix="$out/artifacts/" \
  -print_final_stats=1 corpus "$root/tests/fuzz/backup-seeds"
