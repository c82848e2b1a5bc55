#!/usr/bin/env bash
# Builds the libFuzzer target for the organisation store's readers (not part
# of the normal build or test run) and, with "run", fuzzes it.
#
#   tests/catalog/organisation_fuzz/build.sh                 # build only
#   tests/catalog/organisation_fuzz/build.sh run [seconds] [jobs]
#   tests/catalog/organisation_fuzz/build.sh licences [seconds] [jobs]
#
# Output goes to build-fuzz-organisation/ in the repository root; the corpus
# starts from the seeds beside this script.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
out="$root/build-fuzz-organisation"
mkdir -p "$out/corpus" "$out/artifacts"
cd "$root"

sources=(
  tests/catalog/organisation_fuzz/fuzz_organisation_store.cpp tests/catalog/organisation_fuzz/QuietLog.cpp
  catalog/organisation/CollectionStore.cpp catalog/organisation/CollectionStoreMembers.cpp
  catalog/organisation/CollectionJson.cpp platform/AtomicFile.cpp platform/DataPaths.cpp platform/PathKey.cpp
  platform/PseudoFileSystems.cpp
)
# Qt is not instrumented; only our code is.
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fPIC \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root" $(pkg-config --cflags Qt6Core) "${sources[@]}" $(pkg-config --libs Qt6Core) -lpthread \
  -o "$out/fuzz_organisation_store"
echo "built $out/fuzz_organisation_store"

licence_sources=(
  tests/catalog/organisation_fuzz/fuzz_licence_document.cpp tests/catalog/organisation_fuzz/QuietLog.cpp
  catalog/organisation/LicenceDocument.cpp platform/AtomicFile.cpp
)
clang++ -std=c++20 -g -O1 -fno-omit-frame-pointer -fPIC \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root" $(pkg-config --cflags Qt6Core) "${licence_sources[@]}" $(pkg-config --libs Qt6Core) -lpthread \
  -o "$out/fuzz_licence_document"
echo "built $out/fuzz_licence_document"

if [[ "${1:-}" == "licences" ]]; then
  seconds="${2:-300}"
  jobs="${3:-2}"
  mkdir -p "$out/licence-corpus"
  cp -n "$here"/seeds/licences/* "$out/licence-corpus/" 2>/dev/null || true
  cd "$out"
  exec ./fuzz_licence_document -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -artifact_prefix="$out/artifacts/" \
    -print_final_stats=1 licence-corpus
fi

if [[ "${1:-}" == "run" ]]; then
  seconds="${2:-300}"
  jobs="${3:-2}"
  cp -n "$here"/seeds/* "$out/corpus/" 2>/dev/null || true
  cd "$out"
  exec ./fuzz_organisation_store -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -artifact_prefix="$out/artifacts/" \
    -print_final_stats=1 corpus
fi
